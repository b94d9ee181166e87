# Settings every target of ours links: warnings as errors, and on Windows the
# GBK execution character set so narrow texts reach the screen and the wire in
# code page 936.
add_library(harlowen_options INTERFACE)
# Warnings are errors where the presets (and so CI) ask for it; a plain
# configure shows them, so a newer compiler never breaks a user's build.
# Only C and C++: resource scripts compiled into the same targets take none.
option(HARLOWEN_WERROR "Treat warnings as errors" OFF)
target_compile_options(harlowen_options INTERFACE $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra>)
if(HARLOWEN_WERROR)
  target_compile_options(harlowen_options INTERFACE $<$<COMPILE_LANGUAGE:C,CXX>:-Werror>)
endif()
if(WIN32)
  target_compile_options(harlowen_options INTERFACE $<$<COMPILE_LANGUAGE:C,CXX>:-fexec-charset=GBK>)
  target_compile_definitions(harlowen_options INTERFACE
    WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  target_link_options(harlowen_options INTERFACE -static -static-libgcc -static-libstdc++)
endif()
find_package(Threads REQUIRED)
target_link_libraries(harlowen_options INTERFACE Threads::Threads)

# harlowen_library(name SOURCES...) / harlowen_program(name SOURCES...)
function(harlowen_library name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(${name} PUBLIC harlowen_options)
endfunction()

function(harlowen_program name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE harlowen_options)
endfunction()
