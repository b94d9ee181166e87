# One version, from project(VERSION), reaching every program we ship: a header
# for the console programs' --version and, in the Windows build, a
# VERSIONINFO resource in each .exe. Included after the programs exist.
set(HARLOWEN_GENERATED ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/harlowenVersion.h.in
  ${HARLOWEN_GENERATED}/harlowenVersion.h @ONLY)
add_library(harlowen_version INTERFACE)
target_include_directories(harlowen_version INTERFACE ${HARLOWEN_GENERATED})

# The programs' manifest: Windows 7 to 11 supported, DPI-aware (the windows
# scale their pixel sizes; see shellScaled), code page 936 whatever the
# system's (Windows 11, Windows Server 2022 and Wine honour a locale name
# there; Windows 10 keeps the system's), and the common controls version 6
# only when asked for (the classic controls are kept, see README).
option(HARLOWEN_COMCTL6 "Ask for the common controls version 6 in the GUI programs' manifest" OFF)
if(HARLOWEN_COMCTL6)
  set(MANIFEST_COMCTL6 [=[  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0"
        processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>
    </dependentAssembly>
  </dependency>
]=])
else()
  set(MANIFEST_COMCTL6 "")
endif()

# harlowen_versioned(target "description"): the version resource of one
# program and its manifest.
function(harlowen_versioned target description)
  if(NOT WIN32 OR NOT TARGET ${target})
    return()
  endif()
  set(VI_NAME ${target})
  set(VI_DESCRIPTION ${description})
  set(manifest ${HARLOWEN_GENERATED}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/app.manifest.in ${manifest} @ONLY)
  set(VI_MANIFEST "CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${manifest}\"")
  set(rc ${HARLOWEN_GENERATED}/${target}-version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/versionInfo.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS ${manifest})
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

# The GUI tests create the programs' windows in their own process, and the
# run drivers read their texts: they carry the same manifest, so they see the
# controls and the code page the programs get.
foreach(t gui_listen_test gui_dial_test cfg_gui_win32_test harlowen-run-driver sorvanta-run-driver)
  if(WIN32 AND TARGET ${t})
    set(VI_NAME ${t})
    set(manifest ${HARLOWEN_GENERATED}/${t}.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/app.manifest.in ${manifest} @ONLY)
    file(CONFIGURE OUTPUT ${HARLOWEN_GENERATED}/${t}-manifest.rc CONTENT
      "#include <windows.h>\nCREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${manifest}\"\n")
    target_sources(${t} PRIVATE ${HARLOWEN_GENERATED}/${t}-manifest.rc)
    set_property(SOURCE ${HARLOWEN_GENERATED}/${t}-manifest.rc TARGET_DIRECTORY ${t}
      APPEND PROPERTY OBJECT_DEPENDS ${manifest})
  endif()
endforeach()
