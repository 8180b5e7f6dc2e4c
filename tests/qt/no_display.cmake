# trimmox where no display can be reached: one line with the reason, the status of a dialog that
# could not be created (255), and no crash. Run with -DTRIMMOX=path.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb DISPLAY=:9876
          ${TRIMMOX}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  TIMEOUT 30)
if(NOT status STREQUAL "255")
  message(FATAL_ERROR "exit status ${status}, expected 255; stderr: ${errors}")
endif()
if(NOT output STREQUAL "" OR NOT errors STREQUAL "trimmox: could not connect to display :9876\n")
  message(FATAL_ERROR "stdout [${output}], stderr [${errors}]")
endif()
