# Helpers that keep every folder's CMakeLists short: a folder's sources are the
# .cpp/.c files directly in it, so adding a file needs no build edit.

function(orvo_sources out dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  set(${out} ${_src} PARENT_SCOPE)
endfunction()

# orvo_library(NAME DIR [OBJECT|STATIC] LIBS ...)
# Creates the target only when the folder has sources; sets NAME_EXISTS in the caller.
function(orvo_library name dir kind)
  cmake_parse_arguments(A "" "" "LIBS;PRIVATE_LIBS;INCLUDES" ${ARGN})
  orvo_sources(_src ${dir})
  if(NOT _src)
    set(${name}_EXISTS FALSE PARENT_SCOPE)
    return()
  endif()
  add_library(${name} ${kind} ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${A_INCLUDES})
  target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  set(${name}_EXISTS TRUE PARENT_SCOPE)
endfunction()

# orvo_test(NAME DIR LIBS ...): one GoogleTest executable per test folder.
function(orvo_test name dir)
  cmake_parse_arguments(A "" "" "LIBS;ENV" ${ARGN})
  orvo_sources(_src ${dir})
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_LIBS} orvo_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  if(ORVO_CI)
    # CI compiles the test code itself unoptimised (a quarter less compile
    # time there); what the tests exercise keeps the build type's flags.
    target_compile_options(${name} PRIVATE -O0)
  endif()
  target_compile_definitions(${name} PRIVATE
    ORVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ORVO_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    ORVO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${A_ENV}"
    DISCOVERY_TIMEOUT 60)
endfunction()
