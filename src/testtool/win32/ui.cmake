# The Win32 front end of both test tools: the window layer, the resources and
# the two programs' entry points, over the portable page in the folder above.
set(ui ${CMAKE_CURRENT_LIST_DIR})

# Window layer of both programs; each program picks its role at its entry.
set(ui_sources
  shell_win32.cpp
  controlPage_win32.cpp
  tagTable_win32.cpp
  detailsDialog_win32.cpp
  roleUiListen_win32.cpp
  roleUiDial_win32.cpp
  loginDialog_win32.cpp
  findDialog_win32.cpp
  toolMenu_win32.cpp
  trendWindow_win32.cpp
  gbkDraw_win32.cpp
  settingsFile_win32.cpp
)
list(TRANSFORM ui_sources PREPEND ${ui}/)
harlowen_library(testtool_ui ${ui_sources})
target_include_directories(testtool_ui PUBLIC ${ui})
target_link_libraries(testtool_ui PUBLIC testtool_page testtool_events testtool_diag common common_win32 comctl32 comdlg32 shell32)

# The resources of a role's window (Listen or Dial), added to a program or a
# GUI test; windres takes none of the C++ options.
set(TESTTOOL_RES ${ui}/res)
set(TESTTOOL_RES ${TESTTOOL_RES} PARENT_SCOPE)
set_property(SOURCE ${TESTTOOL_RES}/testtool.rc ${TESTTOOL_RES}/pageListen.rc
  ${TESTTOOL_RES}/pageDial.rc PROPERTY INCLUDE_DIRECTORIES ${TESTTOOL_RES} ${CMAKE_CURRENT_SOURCE_DIR})
set_property(SOURCE ${TESTTOOL_RES}/testtool.rc APPEND PROPERTY OBJECT_DEPENDS
  ${TESTTOOL_RES}/program.ico ${TESTTOOL_RES}/background.bmp
  ${CMAKE_CURRENT_SOURCE_DIR}/resourceIds.h ${PROJECT_SOURCE_DIR}/src/common/res/diagWindow.rch
  ${PROJECT_SOURCE_DIR}/src/common/diagWindowIds.h)
foreach(role Listen Dial)
  set_property(SOURCE ${TESTTOOL_RES}/page${role}.rc APPEND PROPERTY OBJECT_DEPENDS
    ${TESTTOOL_RES}/tagCells.rch ${CMAKE_CURRENT_SOURCE_DIR}/resourceIds.h)
endforeach()

function(testtool_window target Role)
  target_sources(${target} PRIVATE ${TESTTOOL_RES}/testtool.rc ${TESTTOOL_RES}/page${Role}.rc)
  target_link_libraries(${target} PRIVATE testtool_ui)
endfunction()

foreach(Role Listen Dial)
  string(TOLOWER ${Role} role)
  harlowen_program(harlowen-${role} WIN32 ${ui}/main${Role}_win32.cpp)
  testtool_window(harlowen-${role} ${Role})
endforeach()
