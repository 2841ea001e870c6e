# Shared part of the mingw-w64 toolchain files; expects CASHVIGIL_MINGW_TRIPLE.
set(CMAKE_SYSTEM_NAME Windows)
if(CASHVIGIL_MINGW_TRIPLE MATCHES "^x86_64")
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
else()
  set(CMAKE_SYSTEM_PROCESSOR x86)
endif()

set(CMAKE_C_COMPILER ${CASHVIGIL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CASHVIGIL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${CASHVIGIL_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CASHVIGIL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program and DLL carries the compiler's runtime inside, so nothing
# beyond Windows' own DLLs has to sit beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The benchmarks are measured on the native build only.
set(CASHVIGIL_BUILD_BENCHMARKS OFF CACHE BOOL "" FORCE)
