# Install rules and CPack: the Windows build makes the zip, the native build
# the Debian package, which also carries the Windows build's GUI programs and
# launchers that run them under Wine. scripts/package drives both.
set(pkg ${CMAKE_CURRENT_LIST_DIR}/packaging)
set(HARLOWEN_GUI_PROGRAMS harlowen-listen harlowen-dial sorvanta-cfg)
set(HARLOWEN_CONSOLE_PROGRAMS readersim harlowen-cli sorvanta-cli)
# The font package the Wine settings name (scripts/wine-settings.sh).
file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/wine-settings.sh font_line
  REGEX "^HARLOWEN_CJK_FONT_PACKAGE=")
string(REGEX REPLACE "^[^=]*=" "" HARLOWEN_CJK_FONT_PACKAGE "${font_line}")

# Wireshark dissectors of both links.
set(HARLOWEN_DISSECTORS ${PROJECT_SOURCE_DIR}/tools/wireshark/harlowen.lua
  ${PROJECT_SOURCE_DIR}/tools/wireshark/sorvanta.lua)
# Manual pages: the command's NAME line (the rest is its --help).
set(HARLOWEN_MAN_readersim "simulated reader for trying the Harlowen tools without a reader")
set(HARLOWEN_MAN_harlowen-cli "the reader link headless, listening or dialing")
set(HARLOWEN_MAN_sorvanta-cli "read and write the configuration of a reader on a serial port")
set(HARLOWEN_MAN_harlowen-listen "UDP test tool, the platform a reader logs in to (under Wine)")
set(HARLOWEN_MAN_harlowen-dial "UDP test tool that dials a reader at its UDP port 4099 (under Wine)")
set(HARLOWEN_MAN_sorvanta-cfg "serial configuration tool of a reader (under Wine)")

# harlowen_man_page(command program-path depends...): a gzipped page in the
# package's man1 folder, made by help2man when the package is built.
function(harlowen_man_page name program)
  set(out ${CMAKE_BINARY_DIR}/packaging/man)
  add_custom_command(OUTPUT ${out}/${name}.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${HARLOWEN_HELP2MAN} -DPROGRAM=${program} -DNAME=${name}
      "-DDESCRIPTION=${HARLOWEN_MAN_${name}}" -DOUT=${out} -P ${pkg}/manPage.cmake
    DEPENDS ${ARGN} ${pkg}/manPage.cmake ${pkg}/man/${name}.h2m
    VERBATIM)
  add_custom_target(man_${name} ALL DEPENDS ${out}/${name}.1.gz)
  install(FILES ${out}/${name}.1.gz DESTINATION share/man/man1)
endfunction()

# The field guide as the packages carry it: without the notes that tell the
# documentation's test how to run each example.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/field-guide.md)
file(READ ${PROJECT_SOURCE_DIR}/docs/field-guide.md HARLOWEN_FIELD_GUIDE)
string(REGEX REPLACE "[ ]*<!-- example:[^\n]*-->\n" "" HARLOWEN_FIELD_GUIDE "${HARLOWEN_FIELD_GUIDE}")

set(CPACK_PACKAGE_NAME harlowen-tools)
set(CPACK_PACKAGE_VENDOR "Harlowen")
set(CPACK_PACKAGE_CONTACT "Harlowen tools maintainers <tools@harlowen.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Commissioning tools for network active-RFID card readers")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  install(TARGETS ${HARLOWEN_GUI_PROGRAMS} ${HARLOWEN_CONSOLE_PROGRAMS} RUNTIME DESTINATION .)
  # A text for Notepad: CRLF lines (the byte-order mark is in the file).
  configure_file(${pkg}/README-Windows.txt ${CMAKE_BINARY_DIR}/packaging/readme.txt @ONLY)
  file(READ ${CMAKE_BINARY_DIR}/packaging/readme.txt text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${CMAKE_BINARY_DIR}/packaging/README-Windows.txt "${text}")
  install(FILES ${CMAKE_BINARY_DIR}/packaging/README-Windows.txt DESTINATION .)
  # The field guide for Notepad: a byte-order mark (it holds Chinese) and CRLF
  # lines; configure_file ends the file with the last one.
  string(REGEX REPLACE "\n$" "" text "${HARLOWEN_FIELD_GUIDE}")
  string(REPLACE "\n" "\r\n" HARLOWEN_FIELD_GUIDE_CRLF "${text}")
  configure_file(${pkg}/field-guide.txt.in ${CMAKE_BINARY_DIR}/packaging/field-guide.txt @ONLY
    NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/field-guide.txt DESTINATION .)
  install(FILES ${HARLOWEN_DISSECTORS} DESTINATION wireshark)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME harlowen-tools-${PROJECT_VERSION}-win64)
else()
  install(TARGETS ${HARLOWEN_CONSOLE_PROGRAMS} RUNTIME DESTINATION bin)
  install(FILES ${HARLOWEN_DISSECTORS} DESTINATION share/harlowen-tools/wireshark)
  find_program(HARLOWEN_HELP2MAN help2man)
  if(HARLOWEN_HELP2MAN)
    foreach(p ${HARLOWEN_CONSOLE_PROGRAMS})
      harlowen_man_page(${p} $<TARGET_FILE:${p}> ${p})
    endforeach()
  else()
    message(STATUS "help2man not found: the package gets no manual pages")
  endif()
  set(HARLOWEN_WIN32_PROGRAMS "" CACHE PATH
    "Folder holding the GUI programs of the Windows build (the zip's) for the Debian package")
  if(HARLOWEN_WIN32_PROGRAMS)
    set(lib lib/harlowen-tools)
    foreach(p ${HARLOWEN_GUI_PROGRAMS})
      install(PROGRAMS ${HARLOWEN_WIN32_PROGRAMS}/${p}.exe DESTINATION ${lib})
    endforeach()
    configure_file(${pkg}/launch.in ${CMAKE_BINARY_DIR}/packaging/launch @ONLY
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/launch DESTINATION ${lib})
    install(FILES ${PROJECT_SOURCE_DIR}/scripts/wine-settings.sh DESTINATION ${lib})
    foreach(p ${HARLOWEN_GUI_PROGRAMS})
      file(CREATE_LINK ../lib/harlowen-tools/launch ${CMAKE_BINARY_DIR}/packaging/${p} SYMBOLIC)
      install(FILES ${CMAKE_BINARY_DIR}/packaging/${p} DESTINATION bin)
      # help2man calls the launcher by its name.
      file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging/launchers)
      file(CREATE_LINK ${CMAKE_BINARY_DIR}/packaging/launch ${CMAKE_BINARY_DIR}/packaging/launchers/${p} SYMBOLIC)
      if(HARLOWEN_HELP2MAN)
        harlowen_man_page(${p} ${CMAKE_BINARY_DIR}/packaging/launchers/${p} ${pkg}/launch.in)
      endif()
    endforeach()
  endif()
  set(doc share/doc/harlowen-tools)
  install(FILES ${pkg}/copyright DESTINATION ${doc})
  configure_file(${pkg}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
    COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog)
  add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${doc})
  file(WRITE ${CMAKE_BINARY_DIR}/packaging/field-guide.md "${HARLOWEN_FIELD_GUIDE}")
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/field-guide.md.gz
    COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/packaging/field-guide.md > ${CMAKE_BINARY_DIR}/packaging/field-guide.md.gz
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/field-guide.md)
  add_custom_target(package_field_guide ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/field-guide.md.gz)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/field-guide.md.gz DESTINATION ${doc})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # libjs-d3: the plot library harlowen-cli site report inlines into its page.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "wine64, ${HARLOWEN_CJK_FONT_PACKAGE}, libjs-d3")
  # Under the summary line; CPack indents it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "harlowen-listen and harlowen-dial (UDP test tools) and sorvanta-cfg
(serial configuration tool) are Win32 programs that their launchers run
under Wine; readersim (a simulated reader), harlowen-cli and sorvanta-cli
are native console programs.")
endif()
include(CPack)
