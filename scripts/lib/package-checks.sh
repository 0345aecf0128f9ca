# Checks of the Debian package, written as TAP for the closing count of scripts/test.
# Sourced after common.sh and package.sh, not run.

PACKAGE_CHECK_DEB=""
PACKAGE_CHECK_ROOT=""

# The files a desktop system needs, as dpkg-deb --contents lists them.
package_expected_files() {
  printf '%s\n' \
    ./usr/bin/quorrel \
    ./usr/bin/quorrel-metadata-reader \
    "./usr/share/applications/$QUORREL_APP_ID.desktop" \
    "./usr/share/metainfo/$QUORREL_APP_ID.metainfo.xml" \
    "./usr/share/icons/hicolor/scalable/apps/$QUORREL_APP_ID.svg" \
    "./usr/share/icons/hicolor/48x48/apps/$QUORREL_APP_ID.png" \
    "./usr/share/icons/hicolor/128x128/apps/$QUORREL_APP_ID.png" \
    "./usr/share/icons/hicolor/256x256/apps/$QUORREL_APP_ID.png"
}

package_contents() {
  dpkg-deb --contents "$PACKAGE_CHECK_DEB" | awk '$1 !~ /^d/ { print $6 }'
}

package_check_holds_the_desktop_files() {
  local missing
  missing="$(comm -23 <(package_expected_files | sort) <(package_contents | sort))"
  [ -z "$missing" ] || { echo "missing from the package: $missing"; return 1; }
}

package_check_holds_nothing_else() {
  local extra
  extra="$(comm -13 <(package_expected_files | sort) <(package_contents | sort))"
  [ -z "$extra" ] || { echo "unexpected in the package: $extra"; return 1; }
}

# The program starts its metadata reader from its own folder.
package_check_metadata_reader_is_beside_the_program() {
  [ -x "$PACKAGE_CHECK_ROOT/usr/bin/quorrel-metadata-reader" ] ||
    { echo "no executable usr/bin/quorrel-metadata-reader"; return 1; }
}

package_check_version_is_package_json_version() {
  local field
  field="$(dpkg-deb --field "$PACKAGE_CHECK_DEB" Version)"
  [ "$field" = "$(package_version)" ] || { echo "Version: $field"; return 1; }
}

# The WebEngine library comes through dpkg-shlibdeps; its helper process is named by hand; its
# data files must come with the library (they do in Debian 12: a versioned dependency of it).
package_check_depends_on_the_webengine_runtime() {
  local depends package
  depends="$(dpkg-deb --field "$PACKAGE_CHECK_DEB" Depends)"
  echo "Depends: $depends"
  for package in libqt6webenginecore6 libqt6webenginecore6-bin libqt6webenginewidgets6 libqt6core6; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || { echo "no $package"; return 1; }
  done
  dpkg-query -W -f='${Depends}' libqt6webenginecore6 | grep -q 'libqt6webengine6-data' ||
    { echo "libqt6webenginecore6 no longer brings libqt6webengine6-data"; return 1; }
}

# Chinese typed through fcitx5 needs its Qt 6 plugin; a Wayland session needs Qt's Wayland plugin.
package_check_recommends_the_input_method_and_wayland_plugins() {
  local recommends package
  recommends="$(dpkg-deb --field "$PACKAGE_CHECK_DEB" Recommends)"
  echo "Recommends: $recommends"
  for package in fcitx5-frontend-qt6 qt6-wayland; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$recommends" || { echo "no $package"; return 1; }
  done
}

# Wayland desktops match the window to its entry by the desktop file name the program sets.
package_check_program_names_its_desktop_entry() {
  grep -qaF "$QUORREL_APP_ID" "$PACKAGE_CHECK_ROOT/usr/bin/quorrel" ||
    { echo "the program does not set $QUORREL_APP_ID as its desktop file name"; return 1; }
}

package_check_desktop_entry_is_valid() {
  desktop-file-validate "$PACKAGE_CHECK_ROOT/usr/share/applications/$QUORREL_APP_ID.desktop"
}

desktop_key() {
  sed -n "s/^$1=//p" "$PACKAGE_CHECK_ROOT/usr/share/applications/$QUORREL_APP_ID.desktop"
}

# The desktop entry, the icons and the AppStream file find each other by the one id, and the
# entry starts the installed program, which takes no arguments.
package_check_desktop_entry_starts_the_program() {
  local metainfo="$PACKAGE_CHECK_ROOT/usr/share/metainfo/$QUORREL_APP_ID.metainfo.xml"
  [ "$(desktop_key Exec)" = quorrel ] || { echo "Exec=$(desktop_key Exec)"; return 1; }
  [ -x "$PACKAGE_CHECK_ROOT/usr/bin/quorrel" ] || { echo "no executable usr/bin/quorrel"; return 1; }
  [ "$(desktop_key Icon)" = "$QUORREL_APP_ID" ] || { echo "Icon=$(desktop_key Icon)"; return 1; }
  grep -q "<launchable type=\"desktop-id\">$QUORREL_APP_ID.desktop</launchable>" "$metainfo" ||
    { echo "the AppStream file launches another desktop entry"; return 1; }
}

package_check_metainfo_is_valid() {
  appstreamcli validate --no-net "$PACKAGE_CHECK_ROOT/usr/share/metainfo/$QUORREL_APP_ID.metainfo.xml"
}

package_check_metainfo_release_is_package_json_version() {
  local version
  version="$(node -p 'require(process.argv[1]).version' "$QUORREL_ROOT/package.json")"
  grep -Eq "<release version=\"$version\" date=\"[0-9]{4}-[0-9]{2}-[0-9]{2}\"/>" \
    "$PACKAGE_CHECK_ROOT/usr/share/metainfo/$QUORREL_APP_ID.metainfo.xml" ||
    { echo "no release $version with a date"; return 1; }
}

# The build's addresses are often unset; this renders the file with all of them, one holding
# characters that XML must escape.
package_check_metainfo_with_every_address() {
  local file="$PACKAGE_CHECK_ROOT/with-addresses.metainfo.xml" expected
  cmake -DOUTPUT="$file" -DVERSION=2.1.0-beta.1 \
    -DREPOSITORY_URL='https://quorrel.test/source?a=1&b=<2>' \
    -DISSUES_URL=https://quorrel.test/issues -DDOCUMENTATION_URL=https://quorrel.test/docs \
    -DSCREENSHOT_URL=https://quorrel.test/main-window.png \
    -P "$QUORREL_ROOT/packaging/metainfo.cmake" || return 1
  appstreamcli validate --no-net "$file" || return 1
  for expected in \
    '<url type="homepage">https://quorrel.test/source?a=1&amp;b=&lt;2&gt;</url>' \
    '<url type="bugtracker">https://quorrel.test/issues</url>' \
    '<url type="help">https://quorrel.test/docs</url>' \
    '<image>https://quorrel.test/main-window.png</image>' \
    '<release version="2.1.0-beta.1" '; do
    grep -qF "$expected" "$file" || { echo "missing: $expected"; return 1; }
  done
}

package_check_icons_have_their_sizes() {
  local size description
  for size in 48 128 256; do
    description="$(file -b "$PACKAGE_CHECK_ROOT/usr/share/icons/hicolor/${size}x$size/apps/$QUORREL_APP_ID.png")"
    [[ "$description" == "PNG image data, $size x $size,"* ]] ||
      { echo "${size}x$size icon: $description"; return 1; }
  done
}

title_of_package_check() {
  local title="${1#package_check_}"
  printf '%s\n' "${title//_/ }"
}

# Writes the package, then runs every check on it; the TAP lines go to the given file and to
# standard output.
run_package_checks() {
  local results="$1" number=0 passed=0 failed=0 check output
  PACKAGE_CHECK_ROOT="$(mktemp -d)"
  {
    echo "TAP version 13"
    if PACKAGE_CHECK_DEB="$(write_package)" &&
      dpkg-deb --extract "$PACKAGE_CHECK_DEB" "$PACKAGE_CHECK_ROOT"; then
      for check in $(compgen -A function package_check_); do
        number=$((number + 1))
        if output="$("$check" 2>&1)"; then
          passed=$((passed + 1))
          echo "ok $number - $(title_of_package_check "$check")"
        else
          failed=$((failed + 1))
          echo "not ok $number - $(title_of_package_check "$check")"
          sed 's/^/#   /' <<<"$output"
        fi
      done
    else
      number=1 failed=1
      echo "not ok 1 - the package is written"
    fi
    echo "1..$number"
    echo "# tests $number"
    echo "# pass $passed"
    echo "# fail $failed"
  } | tee "$results"
  rm -rf "$PACKAGE_CHECK_ROOT"
}
