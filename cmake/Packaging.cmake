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
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME harlowen-tools-${PROJECT_VERSION}-win64)
else()
  install(TARGETS ${HARLOWEN_CONSOLE_PROGRAMS} RUNTIME DESTINATION bin)
  set(HARLOWEN_WIN32_PROGRAMS "" CACHE PATH
    "Folder holding the GUI programs of the Windows build (the zip's) for the Debian package")
  if(HARLOWEN_WIN32_PROGRAMS)
    set(lib lib/harlowen-tools)
    foreach(p ${HARLOWEN_GUI_PROGRAMS})
      install(PROGRAMS ${HARLOWEN_WIN32_PROGRAMS}/${p}.exe DESTINATION ${lib})
    endforeach()
    configure_file(${pkg}/launch.in ${CMAKE_BINARY_DIR}/packaging/launch @ONLY)
    install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/launch DESTINATION ${lib})
    install(FILES ${PROJECT_SOURCE_DIR}/scripts/wine-settings.sh DESTINATION ${lib})
    foreach(p ${HARLOWEN_GUI_PROGRAMS})
      file(CREATE_LINK ../lib/harlowen-tools/launch ${CMAKE_BINARY_DIR}/packaging/${p} SYMBOLIC)
      install(FILES ${CMAKE_BINARY_DIR}/packaging/${p} DESTINATION bin)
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

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "wine64, ${HARLOWEN_CJK_FONT_PACKAGE}")
  # Under the summary line; CPack indents it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "harlowen-listen and harlowen-dial (UDP test tools) and sorvanta-cfg
(serial configuration tool) are Win32 programs that their launchers run
under Wine; readersim (a simulated reader), harlowen-cli and sorvanta-cli
are native console programs.")
endif()
include(CPack)
