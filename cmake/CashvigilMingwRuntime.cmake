# The compiler's runtime DLLs that the SDK's modules need beside them.
#
# The 32-bit toolchain links every module of the SDK's side (cashvigil_sdk.dll,
# the engine DLL, the hosts, the tests) with the shared unwinder, so that
# exceptions cross from one module into another (see
# toolchain-mingw-common.cmake): libgcc_s_dw2-1.dll, and libwinpthread-1.dll,
# which it imports (as do the modules, for libstdc++'s threads). Both are taken
# from the cross compiler's own folders, copied into bin/ beside the DLLs and
# installed with them. The 64-bit build links the runtime in and ships none.
#
# Defines:
#   CASHVIGIL_MINGW_RUNTIME_DLLS  the DLLs' copies in bin/, which install
#                                 (empty when none ship; a cache entry, since
#                                 the install rules run in the top folder)
#   cashvigil_mingw_runtime       the target that copies them there; the
#                                 SDK's DLLs depend on it

set(_cashvigil_runtime_dlls "")
if(MINGW AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  foreach(_cashvigil_dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
    execute_process(
      COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_cashvigil_dll}
      OUTPUT_VARIABLE _cashvigil_path
      OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE _cashvigil_result)
    # GCC prints the bare name back when it has no such file.
    if(NOT _cashvigil_result EQUAL 0 OR NOT IS_ABSOLUTE "${_cashvigil_path}" OR NOT EXISTS "${_cashvigil_path}")
      message(FATAL_ERROR "${CMAKE_CXX_COMPILER} has no ${_cashvigil_dll}, which the 32-bit SDK ships "
                          "(mingw-w64's runtime: scripts/install-deps.sh --windows)")
    endif()
    file(REAL_PATH "${_cashvigil_path}" _cashvigil_path)
    message(STATUS "Runtime DLL shipped with the SDK: ${_cashvigil_path}")

    set(_cashvigil_copy ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${_cashvigil_dll})
    add_custom_command(OUTPUT ${_cashvigil_copy}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_cashvigil_path} ${_cashvigil_copy}
      DEPENDS ${_cashvigil_path}
      COMMENT "Copying ${_cashvigil_dll} into bin/")
    list(APPEND _cashvigil_runtime_dlls ${_cashvigil_copy})
  endforeach()
endif()
set(CASHVIGIL_MINGW_RUNTIME_DLLS "${_cashvigil_runtime_dlls}" CACHE INTERNAL "")
add_custom_target(cashvigil_mingw_runtime ALL DEPENDS ${CASHVIGIL_MINGW_RUNTIME_DLLS})
