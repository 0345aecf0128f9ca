# The Debian package: `cpack -G DEB` in the build folder writes quorrel_<version>_<arch>.deb.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "quorrel")
# Debian sorts "~" before anything, so a pre-release such as 1.1.0-beta.1 comes before 1.1.0.
string(REPLACE "-" "~" CPACK_PACKAGE_VERSION "${QUORREL_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch file renamer with live preview and undo")
# Wrapped as a control file's long description wants it; CPack indents each line.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Quorrel renames many files in one action: it gathers files from a folder,\n"
  "narrows them with filters, combines renaming rules (replace, insert,\n"
  "numbering, digit padding, regular expressions, scripts, templates), shows\n"
  "old and new names side by side, and undoes or redoes whole batches.\n"
  "Its user interface is in Chinese.")
if(QUORREL_CONTACT_EMAIL STREQUAL "")
  set(CPACK_PACKAGE_CONTACT "Quorrel developers")
else()
  set(CPACK_PACKAGE_CONTACT "Quorrel developers <${QUORREL_CONTACT_EMAIL}>")
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUORREL_REPOSITORY_URL}")
set(CPACK_STRIP_FILES ON)

# dpkg-shlibdeps finds the libraries the program links; Debian's entry for Qt WebEngine's names
# the web view's helper process (libqt6webenginecore6-bin) beside the library, and the library
# brings its data files (libqt6webengine6-data).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The user interface is Chinese: without a CJK font its texts are empty boxes, and without
# Qt's translations its file dialogs are English. Chinese is typed through an input method:
# IBus's Qt plugin is part of Qt, fcitx5's comes in its own package. On a Wayland session Qt
# needs its Wayland plugin to run as a native Wayland window.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei, qt6-translations-l10n, fcitx5-frontend-qt6, qt6-wayland")

include(CPack)
