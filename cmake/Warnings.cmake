# The project's warning flags, one place for every target.
# ORVO_WERROR turns them into errors; CI may switch it on once the tree is clean.

option(ORVO_WERROR "Treat compiler warnings as errors" OFF)

add_compile_options(-Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Clang reports the same through -Winconsistent-missing-override (on by default).
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wsuggest-override>)
endif()
if(ORVO_WERROR)
  add_compile_options(-Werror)
endif()
