# Makes one gzipped manual page with help2man from a program's --help, with
# each subcommand's --help in a section of its own and the hand-written
# sections of man/<command>.h2m.
#   cmake -DHELP2MAN=... -DPROGRAM=<path> -DNAME=<command> -DDESCRIPTION=<text>
#         -DOUT=<dir> -P manPage.cmake
# The program is called by its name from PATH, so that its usage lines name
# the command and not the build path.
get_filename_component(dir ${PROGRAM} DIRECTORY)
set(ENV{PATH} "${dir}:$ENV{PATH}")
set(ENV{LC_ALL} C.UTF-8)

execute_process(COMMAND ${NAME} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NAME} --help failed: ${rc}")
endif()

# Subcommands as the command-line library lists them: "  name   what it does".
set(include "")
string(FIND "${help}" "Subcommands:\n" at)
if(at GREATER -1)
  string(SUBSTRING "${help}" ${at} -1 list)
  string(REGEX MATCHALL "\n  [a-z][a-z0-9-]*" subs "${list}")
  foreach(s ${subs})
    string(STRIP "${s}" s)
    execute_process(COMMAND ${NAME} ${s} --help OUTPUT_VARIABLE text RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${NAME} ${s} --help failed: ${rc}")
    endif()
    # Kept as printed: backslashes escaped, no line read as a request.
    string(REPLACE "\\" "\\e" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    string(APPEND include ".SS ${s}\n.nf\n${text}.fi\n")
  endforeach()
endif()
if(include)
  set(include "[SUBCOMMANDS]\n${include}")
endif()
# The hand-written sections: exit status, environment, files, see also.
set(own ${CMAKE_CURRENT_LIST_DIR}/man/${NAME}.h2m)
if(EXISTS ${own})
  file(READ ${own} text)
  string(APPEND include "\n${text}")
endif()
set(extra "")
if(include)
  file(WRITE ${OUT}/${NAME}.h2m "${include}")
  set(extra --include ${OUT}/${NAME}.h2m)
endif()

execute_process(COMMAND ${HELP2MAN} --no-info --section 1 --name "${DESCRIPTION}" ${extra}
  --output ${OUT}/${NAME}.1 ${NAME} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "help2man ${NAME} failed: ${rc}")
endif()
execute_process(COMMAND gzip -9nf ${OUT}/${NAME}.1 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip ${NAME}.1 failed: ${rc}")
endif()
