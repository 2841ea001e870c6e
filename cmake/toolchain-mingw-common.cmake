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

# How programs and DLLs take the compiler's runtime. A C++ exception crosses
# from one module (program or DLL) into another only when both unwind with
# the same unwinder.
set(_cashvigil_all_static "-static -static-libgcc -static-libstdc++")
if(CASHVIGIL_MINGW_TRIPLE MATCHES "^x86_64")
  # 64-bit code unwinds with Windows' own structured exception handling,
  # which crosses modules: every program and DLL carries the whole runtime
  # inside, and nothing beyond Windows' own DLLs has to sit beside it.
  set(CASHVIGIL_MINGW_RUNTIME_FLAGS "${_cashvigil_all_static}")
else()
  # 32-bit code unwinds with DWARF tables, which each copy of the unwinder
  # (libgcc) keeps for itself: every module takes the one shared unwinder,
  # libgcc_s_dw2-1.dll (which needs libwinpthread-1.dll); libstdc++ stays
  # inside. A program of one module (launcher.exe) links statically instead.
  set(CASHVIGIL_MINGW_RUNTIME_FLAGS "-shared-libgcc -static-libstdc++")
endif()
set(CMAKE_EXE_LINKER_FLAGS_INIT "${CASHVIGIL_MINGW_RUNTIME_FLAGS}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${CASHVIGIL_MINGW_RUNTIME_FLAGS}")
# A 32-bit build folder configured when every module was static keeps those
# flags in its cache: they are replaced, unless someone changed them.
foreach(_cashvigil_kind EXE SHARED)
  if(DEFINED CACHE{CMAKE_${_cashvigil_kind}_LINKER_FLAGS}
     AND "$CACHE{CMAKE_${_cashvigil_kind}_LINKER_FLAGS}" STREQUAL _cashvigil_all_static
     AND NOT CASHVIGIL_MINGW_RUNTIME_FLAGS STREQUAL _cashvigil_all_static)
    set_property(CACHE CMAKE_${_cashvigil_kind}_LINKER_FLAGS PROPERTY VALUE "${CASHVIGIL_MINGW_RUNTIME_FLAGS}")
  endif()
endforeach()

# The benchmarks are measured on the native build only.
set(CASHVIGIL_BUILD_BENCHMARKS OFF CACHE BOOL "" FORCE)
