# trimmox's own options answer at once, without a window, so also without a display (a packager's
# smoke test under xvfb-run, or none at all): --help and --version on stdout with status 0; an
# unknown option or a second file in one line on stderr with status 2. Run with -DTRIMMOX=path.

# Runs trimmox with the arguments and no display, and checks its status and what it printed.
function(expect status stdout_pattern stderr_pattern)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=XDG_SESSION_TYPE
            --unset=QT_QPA_PLATFORM ${TRIMMOX} ${ARGN}
    RESULT_VARIABLE got
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    TIMEOUT 10)
  if(NOT got STREQUAL "${status}" OR NOT output MATCHES "${stdout_pattern}"
     OR NOT errors MATCHES "${stderr_pattern}")
    message(FATAL_ERROR "trimmox ${ARGN}: status ${got} (expected ${status}), stdout [${output}], "
                        "stderr [${errors}]")
  endif()
endfunction()

expect(0 "^trimmox [0-9][0-9.]*\n$" "^$" --version)
expect(0 "^Usage: trimmox \\[FILE\\]\n.*--version" "^$" --help)
# The first option answered wins, as the help asks for nothing else.
expect(0 "^trimmox [0-9]" "^$" --version --frobnicate)
expect(2 "^$" "^trimmox: unknown option '--frobnicate'; try 'trimmox --help'\n$" --frobnicate)
expect(2 "^$" "^trimmox: unknown option '-v'; try 'trimmox --help'\n$" -v)
expect(2 "^$" "^trimmox: one FILE only: 'b.mp3' is a second; try 'trimmox --help'\n$" a.mp3 b.mp3)
# After "--" a name that begins with "-" is a file: the window is wanted, and there is no display.
expect(255 "^$" "^trimmox: no display" -- --version)
