# cashvigil_add_gtest(NAME <name> SOURCES <files...> [LIBRARIES <targets...>] [LABELS <labels...>]
#                     [ENVIRONMENT <VAR=value...>])
#
# Builds one GoogleTest program into bin/ and registers it with CTest. Natively
# every test case becomes its own CTest test; when cross-compiling (the Windows
# build, run under Wine) the program is one CTest test, since every process
# start under the emulator is costly.

# cashvigil_test_code_options(<target>...): code that exists only for the
# tests (test programs, fakes, GoogleTest itself) is compiled without
# optimisation, whatever the build type: it is most of what the test builds
# compile (GoogleTest's templates), and -O0 takes a third less time than
# -O2/-O3 for it. The product's own code, which the tests exercise, keeps the
# build type's flags, so it is tested as it ships.
function(cashvigil_test_code_options)
  foreach(target IN LISTS ARGN)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
      # After the build type's -O flag on the command line, so it wins.
      target_compile_options(${target} PRIVATE -O0)
    endif()
  endforeach()
endfunction()

if(CASHVIGIL_BUILD_TESTS)
  if(CMAKE_CROSSCOMPILING)
    # Debian ships GoogleTest's sources; build them with the cross compiler.
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    cashvigil_test_code_options(gtest gtest_main gmock gmock_main)
    # Newer GoogleTest sources define these names themselves.
    if(NOT TARGET GTest::gtest)
      add_library(GTest::gtest ALIAS gtest)
      add_library(GTest::gtest_main ALIAS gtest_main)
      add_library(GTest::gmock ALIAS gmock)
    endif()
  else()
    find_package(GTest REQUIRED)
  endif()
  include(GoogleTest)
endif()

function(cashvigil_add_gtest)
  if(NOT CASHVIGIL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBRARIES;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBRARIES} GTest::gmock GTest::gtest_main)
  cashvigil_target_options(${ARG_NAME})
  cashvigil_test_code_options(${ARG_NAME})
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
    if(ARG_LABELS)
      set_tests_properties(${ARG_NAME} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
    if(ARG_ENVIRONMENT)
      set_tests_properties(${ARG_NAME} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
  else()
    gtest_discover_tests(${ARG_NAME} DISCOVERY_MODE PRE_TEST
                         PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
endfunction()
