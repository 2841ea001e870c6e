# Cross build of the same sources for 64-bit Windows, mingw-w64 posix threads.
# This build exists to run the Windows tests under 64-bit Wine (machines that
# cannot execute 32-bit x86 code cannot run a 32-bit Wine prefix); the
# product is the 32-bit build.
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake
# Tests then run under Wine through CMAKE_CROSSCOMPILING_EMULATOR (see
# scripts/test-windows.sh, which also creates the Wine prefix).
set(CASHVIGIL_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
