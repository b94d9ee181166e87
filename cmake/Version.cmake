# One version, from project(VERSION), reaching every program we ship: a header
# for the console programs' --version and, in the Windows build, a
# VERSIONINFO resource in each .exe. Included after the programs exist.
set(HARLOWEN_GENERATED ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/harlowenVersion.h.in
  ${HARLOWEN_GENERATED}/harlowenVersion.h @ONLY)
add_library(harlowen_version INTERFACE)
target_include_directories(harlowen_version INTERFACE ${HARLOWEN_GENERATED})

# harlowen_versioned(target "description"): the version resource of one program.
function(harlowen_versioned target description)
  if(NOT WIN32 OR NOT TARGET ${target})
    return()
  endif()
  set(VI_NAME ${target})
  set(VI_DESCRIPTION ${description})
  set(VI_MANIFEST "")
  set(rc ${HARLOWEN_GENERATED}/${target}-version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/versionInfo.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

harlowen_versioned(harlowen-listen "读卡器UDP测试工具（侦听）")
harlowen_versioned(harlowen-dial "读卡器UDP测试工具（拨号）")
harlowen_versioned(sorvanta-cfg "读卡器串口配置工具")
harlowen_versioned(readersim "Simulated reader")
harlowen_versioned(harlowen-cli "The reader link on the command line")
harlowen_versioned(sorvanta-cli "Reader configuration from the command line")
foreach(t readersim harlowen-cli sorvanta-cli)
  target_link_libraries(${t} PRIVATE harlowen_version)
endforeach()
