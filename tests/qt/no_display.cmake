# trimmox where no display can be reached: one line with the reason, the status of a dialog that
# could not be created (255), and no crash. Run with -DTRIMMOX=path.

# Runs trimmox in the environment that the arguments change (cmake -E env's), and checks that it
# ends with 255, prints nothing on stdout, and prints on stderr a line that matches the pattern.
# Without XDG_SESSION_TYPE, Qt never looks for the desktop's own Wayland display.
function(expect_no_display pattern)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_SESSION_TYPE ${ARGN} ${TRIMMOX}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    TIMEOUT 30)
  if(NOT status STREQUAL "255")
    message(FATAL_ERROR "${ARGN}: exit status ${status}, expected 255; stderr: ${errors}")
  endif()
  if(NOT output STREQUAL "" OR NOT errors MATCHES "^${pattern}\n$")
    message(FATAL_ERROR "${ARGN}: stdout [${output}], stderr [${errors}], expected [${pattern}]")
  endif()
endfunction()

# The display tried is named.
expect_no_display("trimmox: could not connect to display :9876"
  --unset=WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb DISPLAY=:9876)
# None is set: unset or empty, the choice of platform left to Qt (which then tries Wayland first).
expect_no_display("trimmox: no display: DISPLAY and WAYLAND_DISPLAY are not set"
  --unset=WAYLAND_DISPLAY --unset=DISPLAY --unset=QT_QPA_PLATFORM)
expect_no_display("trimmox: no display: DISPLAY and WAYLAND_DISPLAY are not set"
  WAYLAND_DISPLAY= DISPLAY= --unset=QT_QPA_PLATFORM)
# A Wayland display alone: named with Qt's reason, which depends on the plugins installed.
expect_no_display("trimmox: could not connect to Wayland display wayland-9876 \\(.+\\); DISPLAY is not set"
  WAYLAND_DISPLAY=wayland-9876 --unset=DISPLAY --unset=QT_QPA_PLATFORM)
