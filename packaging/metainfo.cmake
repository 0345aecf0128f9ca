# Writes the AppStream file. Included by the build; also runs on its own, so that the form with
# every address set can be checked without configuring the whole program:
#   cmake -DOUTPUT=... -DVERSION=... [-DREPOSITORY_URL=... -DISSUES_URL=...
#         -DDOCUMENTATION_URL=... -DSCREENSHOT_URL=...] -P packaging/metainfo.cmake

function(quorrel_xml_text out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(quorrel_metainfo_url urls type address)
  if(NOT address STREQUAL "")
    quorrel_xml_text(address "${address}")
    set(${urls} "${${urls}}  <url type=\"${type}\">${address}</url>\n" PARENT_SCOPE)
  endif()
endfunction()

# An empty address leaves its element out, as the About page shows an inert link for it.
function(quorrel_write_metainfo output version repository issues documentation screenshot)
  set(QUORREL_VERSION "${version}")
  # The build's date, or that of SOURCE_DATE_EPOCH when it is set (reproducible builds).
  string(TIMESTAMP QUORREL_RELEASE_DATE "%Y-%m-%d" UTC)

  set(QUORREL_METAINFO_URLS "")
  quorrel_metainfo_url(QUORREL_METAINFO_URLS homepage "${repository}")
  quorrel_metainfo_url(QUORREL_METAINFO_URLS bugtracker "${issues}")
  quorrel_metainfo_url(QUORREL_METAINFO_URLS help "${documentation}")

  set(QUORREL_METAINFO_SCREENSHOTS "")
  if(NOT screenshot STREQUAL "")
    quorrel_xml_text(screenshot "${screenshot}")
    string(CONCAT QUORREL_METAINFO_SCREENSHOTS
      "  <screenshots>\n"
      "    <screenshot type=\"default\">\n"
      "      <caption>The main window</caption>\n"
      "      <caption xml:lang=\"zh-CN\">主窗口</caption>\n"
      "      <image>${screenshot}</image>\n"
      "    </screenshot>\n"
      "  </screenshots>\n")
  endif()

  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/org.quorrel.Quorrel.metainfo.xml.in"
    "${output}" @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  quorrel_write_metainfo("${OUTPUT}" "${VERSION}" "${REPOSITORY_URL}" "${ISSUES_URL}"
    "${DOCUMENTATION_URL}" "${SCREENSHOT_URL}")
endif()
