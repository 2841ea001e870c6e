# ACE and ICU for the Windows builds of cashvigil_sdk (mingw-w64 cross builds).
#
# Debian ships no mingw-w64 builds of either, so scripts/build-mingw-deps.sh
# cross-builds static libraries from Debian's source packages, once, into a
# cache folder outside the build trees (CASHVIGIL_DEPS_CACHE, default
# ~/.cache/cashvigil); each configure asks it for the folder (a few seconds
# when the cache holds it). -DCASHVIGIL_MINGW_DEPS=<folder> names a folder
# with include/ and lib/ instead.
#
# Defines the imported targets the native build takes from pkg-config and
# FindICU, so the SDK's lists of libraries are the same on both systems:
#   PkgConfig::ACE  libACE.a (ACE_AS_STATIC_LIBS) and the Windows libraries it needs
#   ICU::uc         libsicuuc.a with its data libsicudt.a (U_STATIC_IMPLEMENTATION)
# Static linking keeps both inside cashvigil_sdk.dll: no ACE or ICU DLL ships.

set(CASHVIGIL_MINGW_DEPS "" CACHE PATH
    "Folder with the mingw-w64 builds of ACE and ICU (empty: scripts/build-mingw-deps.sh builds or reuses them)")

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_cashvigil_triple x86_64-w64-mingw32)
else()
  set(_cashvigil_triple i686-w64-mingw32)
endif()

if(CASHVIGIL_MINGW_DEPS)
  set(_cashvigil_deps ${CASHVIGIL_MINGW_DEPS})
else()
  message(STATUS "ACE and ICU for ${_cashvigil_triple}: scripts/build-mingw-deps.sh (a first build takes minutes)")
  execute_process(
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-mingw-deps.sh ${_cashvigil_triple}
    OUTPUT_VARIABLE _cashvigil_deps_output
    RESULT_VARIABLE _cashvigil_deps_result
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _cashvigil_deps_result EQUAL 0)
    message(FATAL_ERROR "scripts/build-mingw-deps.sh ${_cashvigil_triple} failed (${_cashvigil_deps_result})")
  endif()
  # The folder is the last line the script prints.
  string(REGEX REPLACE "^.*\n" "" _cashvigil_deps "${_cashvigil_deps_output}")
endif()

foreach(_cashvigil_file include/ace/ACE.h include/unicode/unistr.h lib/libACE.a lib/libsicuuc.a lib/libsicudt.a)
  if(NOT EXISTS ${_cashvigil_deps}/${_cashvigil_file})
    message(FATAL_ERROR "ACE and ICU for ${_cashvigil_triple}: ${_cashvigil_deps}/${_cashvigil_file} is missing")
  endif()
endforeach()
message(STATUS "ACE and ICU for ${_cashvigil_triple}: ${_cashvigil_deps}")

# GLOBAL: the SDK, the stand-in engine and the sample host (sibling folders) all use them.
add_library(PkgConfig::ACE STATIC IMPORTED GLOBAL)
set_target_properties(PkgConfig::ACE PROPERTIES
  IMPORTED_LOCATION ${_cashvigil_deps}/lib/libACE.a
  INTERFACE_INCLUDE_DIRECTORIES ${_cashvigil_deps}/include
  INTERFACE_COMPILE_DEFINITIONS ACE_AS_STATIC_LIBS
  # What ACE's own makefiles link for mingw (platform_mingw32.GNU).
  INTERFACE_LINK_LIBRARIES "ws2_32;mswsock;iphlpapi;wsock32;netapi32;advapi32;user32")

add_library(cashvigil_icu_data STATIC IMPORTED GLOBAL)
set_target_properties(cashvigil_icu_data PROPERTIES
  IMPORTED_LOCATION ${_cashvigil_deps}/lib/libsicudt.a)
add_library(ICU::uc STATIC IMPORTED GLOBAL)
set_target_properties(ICU::uc PROPERTIES
  IMPORTED_LOCATION ${_cashvigil_deps}/lib/libsicuuc.a
  INTERFACE_INCLUDE_DIRECTORIES ${_cashvigil_deps}/include
  INTERFACE_COMPILE_DEFINITIONS U_STATIC_IMPLEMENTATION
  INTERFACE_LINK_LIBRARIES "cashvigil_icu_data;advapi32")
