# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the "windows" preset). The
# -posix compilers: their thread model gives std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(DEMO_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DEMO_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DEMO_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${DEMO_MINGW_HOST}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${DEMO_MINGW_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Self-contained programs: the C and C++ runtimes and winpthread linked in, no DLL of
# theirs to ship.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
