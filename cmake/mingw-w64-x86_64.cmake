# Cross-building for 64-bit Windows with Debian's MinGW-w64 (posix threads),
# running the built programs under wine64:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TESSARIN_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TESSARIN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESSARIN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TESSARIN_MINGW_PREFIX}-windres)

# The programs need no compiler DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(TESSARIN_WINE64 NAMES wine64 wine PATHS /usr/lib/wine /usr/bin)
if(TESSARIN_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TESSARIN_WINE64})
endif()

# Libraries and packages from the MinGW sysroot and from any prefix given in
# CMAKE_PREFIX_PATH (Qt for MinGW, GoogleTest built for it); programs from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TESSARIN_MINGW_PREFIX} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
