# SPDX-License-Identifier: MIT
# Cross-building the Windows programs (64-bit Windows 10 and 11) with
# Debian's mingw-w64 compilers, the POSIX thread model:
#   cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_SYSTEM_VERSION 10.0)

set(ECK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ECK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ECK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ECK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ECK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs and the tests run here under Wine, each in the build's own
# Wine prefix (see wine-run).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
