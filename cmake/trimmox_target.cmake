# Every target of the project compiles with the same warnings. The project's presets make them
# errors (CMAKE_COMPILE_WARNING_AS_ERROR); a packager's plain build prints them.
function(trimmox_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()
