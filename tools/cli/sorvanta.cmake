# sorvanta-cli: the configuration link from the command line. The field
# handling and the link session are a library so tests reach them.
harlowen_library(sorvanta_cli_core sorvantaApply.cpp sorvantaCapture.cpp sorvantaFields.cpp
  sorvantaSession.cpp sorvantaTrace.cpp
  $<IF:$<BOOL:${WIN32}>,secretPrompt_win32.cpp,secretPrompt_posix.cpp>
  $<IF:$<BOOL:${WIN32}>,portPathCheck_win32.cpp,portPathCheck_posix.cpp>)
target_include_directories(sorvanta_cli_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(sorvanta_cli_core PUBLIC cfglink cfgrecord cfgprofile cfgtexts common
  PRIVATE tools_common tools_headers)

harlowen_program(sorvanta-cli sorvantaMain.cpp)
target_link_libraries(sorvanta-cli PRIVATE sorvanta_cli_core tools_common tools_headers)
