# Cross build of the Windows product: launcher.exe and cashvigil_sdk.dll for
# 32-bit x86, mingw-w64 with the posix thread model (GoogleTest needs
# std::thread and ICU std::mutex, which the win32 model lacks).
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake
set(CASHVIGIL_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
