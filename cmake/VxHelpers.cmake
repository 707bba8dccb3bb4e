# Shared build rules for every module.

function(vx_target_defaults target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # GCC 12 reports these from inlined standard-library code on correct programs.
      target_compile_options(${target} PRIVATE -Wno-stringop-overflow -Wno-array-bounds
                             -Wno-restrict -Wno-maybe-uninitialized)
    endif()
    if(VX_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
  if(VX_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  endif()
  if(VX_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=${VX_SANITIZE} -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=${VX_SANITIZE})
  endif()
endfunction()

# vx_add_library(name SOURCES ... [LIBS ...] [PCH_QT])
function(vx_add_library name)
  cmake_parse_arguments(A "PCH_QT" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  vx_target_defaults(${name})
  if(A_PCH_QT)
    target_precompile_headers(${name} PRIVATE <QtWidgets/QtWidgets>)
  endif()
endfunction()

# vx_add_test(name SOURCES ... LIBS ...) -> a gtest program registered with ctest.
function(vx_add_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(VX_FUZZ)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  vx_target_defaults(${name})
  # The module's tests/ folder, for test data.
  target_compile_definitions(${name} PRIVATE VX_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests")
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

# vx_add_fuzz(name SOURCE file LIBS ...) -> libFuzzer target when VX_FUZZ is on.
function(vx_add_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT VX_FUZZ)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_property(GLOBAL APPEND PROPERTY VX_FUZZ_TARGETS ${name})
endfunction()

# vx_add_bench(name SOURCES ... LIBS ...) -> Google Benchmark program, never run as a test.
function(vx_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(VX_FUZZ OR NOT VX_BENCH)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
  vx_target_defaults(${name})
endfunction()
