# libFuzzer targets.
#
# With CASHVIGIL_FUZZ on (clang only; scripts/run-fuzzers.sh configures
# build-fuzz/ that way, together with AddressSanitizer and
# UndefinedBehaviorSanitizer), every target of the build gets libFuzzer's
# coverage instrumentation, and each fuzz target becomes bin/fuzz_<name>.
# The target `fuzzers` builds them all; the file fuzzers.txt in the build
# folder lists each one with its seed corpus, for run-fuzzers.sh.
#
# cashvigil_add_fuzzer(NAME <name> SOURCES <files...> [LIBRARIES <targets...>]
#                      CORPUS <seed folder>)
#
# The seed folder lives in the repository beside the target's source; the
# fuzzer runs on a working copy of it in the build folder, so the repository
# keeps only the seeds.

if(CASHVIGIL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "CASHVIGIL_FUZZ needs clang (scripts/run-fuzzers.sh sets it up)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_custom_target(fuzzers)
  set(CASHVIGIL_FUZZ_MANIFEST ${CMAKE_BINARY_DIR}/fuzzers.txt)
  file(WRITE ${CASHVIGIL_FUZZ_MANIFEST} "")
endif()

function(cashvigil_add_fuzzer)
  if(NOT CASHVIGIL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "NAME;CORPUS" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ARG_NAME OR NOT ARG_SOURCES OR NOT ARG_CORPUS)
    message(FATAL_ERROR "cashvigil_add_fuzzer needs NAME, SOURCES and CORPUS")
  endif()
  cmake_path(ABSOLUTE_PATH ARG_CORPUS BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE
             OUTPUT_VARIABLE corpus)
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "fuzz target ${ARG_NAME}: no seed corpus at ${corpus}")
  endif()
  set(target fuzz_${ARG_NAME})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  cashvigil_target_options(${target})
  add_dependencies(fuzzers ${target})
  file(APPEND ${CASHVIGIL_FUZZ_MANIFEST} "${target} ${corpus}\n")
endfunction()
