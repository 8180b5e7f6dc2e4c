# Formats a manual page as man(1) shows it on an 80-column terminal and as groff checks it, and
# fails on any warning of either or when its NAME line is not the one expected; then, given the
# result texts, checks that the page explains each one.
# cmake -DMAN_PAGE=<page> "-DNAME_LINE=<name> - <description>"
#       [-DRESULT_TEXTS=<jobs/result_texts.h>] -P check_man_page.cmake

foreach(tool man groff)
  find_program(${tool}_PROGRAM ${tool} REQUIRED)  # tests/cli adds the checks where both are found
endforeach()

function(format what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "${what} (exit status ${status}):\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

format("man --warnings"
  ${CMAKE_COMMAND} -E env MANWIDTH=80 LC_ALL=C.UTF-8
  ${man_PROGRAM} --warnings=w -E UTF-8 -l -Tutf8 ${MAN_PAGE})
# The NAME line in plain type, however man spaces and breaks its words.
string(REGEX REPLACE "[][().*+?^$|\\]" "\\\\\\0" name_pattern "${NAME_LINE}")
string(REGEX REPLACE " +" "[ \n]+" name_pattern "${name_pattern}")
if(NOT output MATCHES "\n +${name_pattern}\n")
  message(FATAL_ERROR "man printed no page with the NAME line \"${NAME_LINE}\":\n${output}")
endif()
format("groff -ww" ${groff_PROGRAM} -ww -man -z ${MAN_PAGE})

if(NOT DEFINED RESULT_TEXTS)
  return()
endif()
file(READ ${MAN_PAGE} page)
file(STRINGS ${RESULT_TEXTS} definitions REGEX "= \"[^\"]+\";")
foreach(definition IN LISTS definitions)
  string(REGEX REPLACE ".*= \"([^\"]+)\";.*" "\\1" text "${definition}")
  string(FIND "${page}" ".B ${text}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The manual page does not explain the result text \"${text}\"")
  endif()
endforeach()
