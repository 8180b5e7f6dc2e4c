# Cross build for 64-bit Windows with Debian's mingw-w64. The posix threads variant of the
# compiler is the one whose C++ library has std::thread; -static links that library, the GCC
# runtime and winpthreads into each program, so that no runtime DLL has to travel with it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TRIMMOX_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TRIMMOX_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TRIMMOX_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TRIMMOX_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TRIMMOX_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs carry no link time (a PE header field), so two builds of one commit are the same.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

# The programs run under Wine on the build machine; ctest and the test discovery go through it.
find_program(TRIMMOX_WINE wine)
if(TRIMMOX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TRIMMOX_WINE})
endif()
