# Warnings for our own targets (not for third-party code), and the optional
# sanitizers, which apply to the whole build.

function(cashvigil_target_options target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE
      -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
      -Wcast-align -Woverloaded-virtual -Wconversion -Wsign-conversion
      -Wnull-dereference -Wformat=2)
    if(CASHVIGIL_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()

if(CASHVIGIL_SANITIZER)
  add_compile_options(-fsanitize=${CASHVIGIL_SANITIZER} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${CASHVIGIL_SANITIZER})
endif()
