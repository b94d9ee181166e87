# GoogleTest: the system package natively, built from its sources when cross
# compiling. Test programs of the cross build run through the emulator (Wine)
# that the toolchain file names; there each program is one test.
if(CMAKE_CROSSCOMPILING)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(t gtest gtest_main gmock gmock_main)
    target_compile_options(${t} PRIVATE -w)
    if(NOT TARGET GTest::${t})
      add_library(GTest::${t} ALIAS ${t})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# Properties over generated cases (rapidcheck) run in the native build only:
# the library is the system's, built for the host.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(rapidcheck CONFIG REQUIRED)
endif()

set(HARLOWEN_TEST_TIMEOUT 120 CACHE STRING "Seconds one test may take")

# The ThreadSanitizer preset builds only what it runs.
add_custom_target(threaded_tests)

# harlowen_test(name SOURCES a.cpp... LIBS lib... [LABELS l...])
# Label "threaded" marks tests that also run under ThreadSanitizer.
function(harlowen_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main harlowen_options)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/support)
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if("threaded" IN_LIST T_LABELS)
    add_dependencies(threaded_tests ${name})
  endif()
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${HARLOWEN_TEST_TIMEOUT} LABELS "${T_LABELS}")
  else()
    # A list-valued property loses all but its first element on its way through
    # gtest_discover_tests (CMake 3.25), so the labels are set by a script of
    # their own that ctest runs once the discovered tests are known.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS
      PROPERTIES TIMEOUT ${HARLOWEN_TEST_TIMEOUT})
    set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${labels_file}
      "if(${name}_TESTS)\n"
      "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
  endif()
endfunction()
