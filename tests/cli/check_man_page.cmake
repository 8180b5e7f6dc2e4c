# Formats the manual page as man(1) shows it on an 80-column terminal and as groff checks it, and
# fails on any warning of either; then checks that the page names every result text of the jobs.
# cmake -DMAN_PAGE=<page> -DRESULT_TEXTS=<jobs/result_texts.h> -P check_man_page.cmake

foreach(tool man groff)
  find_program(${tool}_PROGRAM ${tool} REQUIRED)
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
if(NOT output MATCHES "trimmox-cli +- +scan +MPEG +audio +files")  # the NAME line, in plain type
  message(FATAL_ERROR "man printed no page:\n${output}")
endif()
format("groff -ww" ${groff_PROGRAM} -ww -man -z ${MAN_PAGE})

file(READ ${MAN_PAGE} page)
file(STRINGS ${RESULT_TEXTS} definitions REGEX "= \"[^\"]+\";")
foreach(definition IN LISTS definitions)
  string(REGEX REPLACE ".*= \"([^\"]+)\";.*" "\\1" text "${definition}")
  string(FIND "${page}" ".B ${text}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The manual page does not explain the result text \"${text}\"")
  endif()
endforeach()
