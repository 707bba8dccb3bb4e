# Shared build rules for every module.

# Flags every compiled target of a tree shares. They must stay identical between targets that reuse
# one precompiled header, so per-target differences go in definitions, never in options here.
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
    # Everything in the fuzz tree carries the fuzzers' instrumentation; programs other than the
    # fuzz targets (the address-sanitizer test suites) link the sanitizers without the fuzzer.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(VX_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=${VX_SANITIZE} -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=${VX_SANITIZE})
  endif()
endfunction()

# Test code is most of what a tree compiles and runs only briefly: it is built without optimisation,
# and without debug information where no sanitizer reads it (failures name their file and line
# from the source; sanitizer reports and the thread suites' suppressions need the test's file).
# The code under test keeps the tree's flags.
function(vx_test_code_flags target)
  target_compile_options(${target} PRIVATE -O0)
  if(NOT VX_SANITIZE AND NOT VX_FUZZ)
    target_compile_options(${target} PRIVATE -g0)
  endif()
endfunction()

# pkg_check_modules as an imported target, less the feature-test macros the package's cflags
# repeat: g++ defines _GNU_SOURCE, which implies them all, and a stray one on the command line
# keeps a target off the shared precompiled headers.
function(vx_import_pkg prefix module)
  pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${module})
  get_target_property(opts PkgConfig::${prefix} INTERFACE_COMPILE_OPTIONS)
  if(opts)
    list(FILTER opts EXCLUDE REGEX
         "^(-D_REENTRANT|-D_DEFAULT_SOURCE|-D_LARGEFILE64_SOURCE|-D_XOPEN_SOURCE(=.*)?|-pthread)$")
    set_target_properties(PkgConfig::${prefix} PROPERTIES INTERFACE_COMPILE_OPTIONS "${opts}")
  endif()
endfunction()

# Targets that take one of the shared precompiled headers (see vx_assign_precompiled_headers).
function(_vx_register_pch_user target kind)
  set_property(GLOBAL APPEND PROPERTY VX_PCH_USERS ${target})
  set_property(TARGET ${target} PROPERTY VX_PCH_KIND ${kind})
endfunction()

# vx_add_library(name SOURCES ... [LIBS ...] [PRIVATE_LIBS ...])
function(vx_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  vx_target_defaults(${name})
  _vx_register_pch_user(${name} code)
  _vx_record_links(${name} ${A_LIBS} ${A_PRIVATE_LIBS})
endfunction()

# Every library and test program remembers its module's place in VX_MODULES (VX_MODULE_RANK,
# set by the top-level list) and what it links; vx_check_link_order then refuses a link to a
# library of a module listed later, so dependencies can only point down the list.
function(_vx_record_links name)
  if(NOT DEFINED VX_MODULE_RANK)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY VX_RANKED_TARGETS ${name})
  set_target_properties(${name} PROPERTIES VX_RANK ${VX_MODULE_RANK} VX_MODULE "${VX_MODULE_NAME}"
                                           VX_LINKS "${ARGN}")
endfunction()

function(vx_check_link_order)
  get_property(targets GLOBAL PROPERTY VX_RANKED_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(rank ${t} VX_RANK)
    get_target_property(mod ${t} VX_MODULE)
    get_target_property(links ${t} VX_LINKS)
    foreach(lib IN LISTS links)
      if(TARGET ${lib} AND lib IN_LIST targets)
        get_target_property(librank ${lib} VX_RANK)
        if(librank GREATER rank)
          get_target_property(libmod ${lib} VX_MODULE)
          message(FATAL_ERROR "${t} (${mod}) links ${lib} of ${libmod}, a module above it in "
                              "VX_MODULES: dependencies point down the list only")
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()

# vx_add_test(name SOURCES ... LIBS ... [SHARDS n]) -> a gtest program registered with ctest as one
# entry, or as n entries name/0 .. name/n-1 that split its cases by gtest's own sharding (for the
# programs that run longest, so that they spread over the cores; VX_TEST_SHARDS lists them). One process runs many cases:
# a case may not rely on running alone. `ctest -R name` selects a program; one case runs as
# `bin/name --gtest_filter=Suite.Case`. Each run leaves gtest's XML report in test-results/, from
# which scripts/test prints every program's totals.
# Tests find their module's tests/ folder with vxtest::DataDir() (<vxtest/DataDir.h>); the path
# lives in one generated source so that no other object depends on where the checkout is.
# In the fuzz tree the program is defined but not registered: it is built only when asked for,
# to run under the sanitizers that tree already carries.
function(vx_add_test name)
  cmake_parse_arguments(A "" "SHARDS" "SOURCES;LIBS" ${ARGN})
  set(datadir ${CMAKE_CURRENT_BINARY_DIR}/${name}_datadir.cpp)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  file(CONFIGURE OUTPUT ${datadir} CONTENT
    "#include \"vxtest/DataDir.h\"\nconst char* vxtest::DataDir() { return \"${dir}\"; }\n")
  # C sources compile on their own: the shared precompiled headers are C++ only.
  set(c_sources ${A_SOURCES})
  list(FILTER c_sources INCLUDE REGEX "\\.c$")
  list(FILTER A_SOURCES EXCLUDE REGEX "\\.c$")
  if(c_sources)
    add_library(${name}_c OBJECT ${c_sources})
    target_link_libraries(${name}_c PRIVATE ${A_LIBS})
    vx_target_defaults(${name}_c)
    list(APPEND A_SOURCES $<TARGET_OBJECTS:${name}_c>)
  endif()
  add_executable(${name} ${A_SOURCES} ${datadir})
  set_source_files_properties(${datadir} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON
                              SKIP_PRECOMPILE_HEADERS ON)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/platform/core/testsupport)
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  _vx_record_links(${name} ${A_LIBS})
  vx_target_defaults(${name})
  vx_test_code_flags(${name})
  _vx_register_pch_user(${name} test)
  if(VX_FUZZ)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  if(NOT A_SHARDS)
    set(A_SHARDS 1)
    foreach(entry IN LISTS VX_TEST_SHARDS)
      if(entry MATCHES "^${name}:([0-9]+)$")
        set(A_SHARDS ${CMAKE_MATCH_1})
      endif()
    endforeach()
  endif()
  set(results ${CMAKE_BINARY_DIR}/test-results)
  math(EXPR last "${A_SHARDS} - 1")
  foreach(i RANGE ${last})
    vx_sanitizer_test_env(env)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
    if(A_SHARDS GREATER 1)
      set(entry ${name}/${i})
      list(APPEND env GTEST_TOTAL_SHARDS=${A_SHARDS} GTEST_SHARD_INDEX=${i})
      set(xml ${results}/${name}.${i}.xml)
    else()
      set(entry ${name})
      set(xml ${results}/${name}.xml)
    endif()
    # Brief output: failures with their assertions and the totals, not a line per passing case.
    add_test(NAME ${entry} COMMAND ${name} --gtest_brief=1 --gtest_output=xml:${xml})
    # Shards of the long programs start first.
    set_tests_properties(${entry} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 900 COST ${A_SHARDS})
  endforeach()
endfunction()

# The environment a test of a sanitized tree runs in: the leak checker leaves out the system
# libraries' own leaks (scripts/lsan-suppressions), and undefined behaviour ends the test with its
# stack; empty in other trees.
function(vx_sanitizer_test_env out)
  set(env "")
  if(VX_FUZZ OR VX_SANITIZE MATCHES "address")
    list(APPEND env "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan-suppressions:print_suppressions=0")
  endif()
  if(VX_FUZZ OR VX_SANITIZE MATCHES "undefined")
    list(APPEND env "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
  endif()
  set(${out} "${env}" PARENT_SCOPE)
endfunction()

# vx_add_fuzz(name SOURCES file LIBS ...) -> libFuzzer target when VX_FUZZ is on.
# Seeds are read from fuzz/corpus/<name>/ and a dictionary from fuzz/<name>.dict beside the source.
function(vx_add_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT VX_FUZZ)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name})
  set(dict ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name}.dict)
  if(NOT EXISTS ${corpus})
    set(corpus "")
  endif()
  if(NOT EXISTS ${dict})
    set(dict "")
  endif()
  set_property(GLOBAL APPEND PROPERTY VX_FUZZ_TARGETS "${name}|${corpus}|${dict}")
endfunction()

# Benchmarks and developer tools: built in every developer tree, and in CI only where cores spare.
# vx_add_bench(name SOURCES ... LIBS ...) -> Google Benchmark program, never run as a test.
function(vx_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(VX_FUZZ OR NOT VX_BENCH)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/platform/core/testsupport)
  vx_target_defaults(${name})
endfunction()

# Collects in out_var whether target links Qt, directly or through the libraries it links.
function(_vx_links_qt target out_var)
  get_property(known TARGET ${target} PROPERTY VX_LINKS_QT SET)
  if(known)
    get_property(result TARGET ${target} PROPERTY VX_LINKS_QT)
    set(${out_var} ${result} PARENT_SCOPE)
    return()
  endif()
  set(result OFF)
  get_target_property(type ${target} TYPE)
  set(links "")
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND links ${direct})
    endif()
  endif()
  get_target_property(iface ${target} INTERFACE_LINK_LIBRARIES)
  if(iface)
    list(APPEND links ${iface})
  endif()
  foreach(item IN LISTS links)
    # Generator expressions such as $<LINK_ONLY:x> wrap plain target names.
    string(REGEX REPLACE "^\\$<[A-Z_]+:([^>]*,)?(.*)>$" "\\2" item "${item}")
    if(item MATCHES "^Qt6::")
      set(result ON)
      break()
    endif()
    if(TARGET ${item} AND NOT item MATCHES "::")
      _vx_links_qt(${item} sub)
      if(sub)
        set(result ON)
        break()
      endif()
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY VX_LINKS_QT ${result})
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# One precompiled header per kind of target, built once per tree and reused by all of that kind:
# plain code, code on Qt Widgets, tests, and tests on Qt Widgets. Call once after every module.
function(vx_assign_precompiled_headers)
  set(std_headers <algorithm> <array> <cstdint> <cstring> <filesystem> <fstream> <functional>
      <map> <memory> <optional> <set> <sstream> <string> <string_view> <unordered_map> <utility>
      <vector>)
  set(test_headers <gtest/gtest.h> <gmock/gmock.h>)
  set(qt_headers <QtWidgets/QtWidgets>)
  foreach(kind code code_qt test test_qt)
    # The donor is built like its users: a library for code, a program for tests (-fPIE).
    set(donor vx_pch_${kind})
    if(kind MATCHES "^test")
      add_executable(${donor} ${PROJECT_SOURCE_DIR}/cmake/pch_donor.cpp)
      target_link_libraries(${donor} PRIVATE GTest::gtest_main)
    else()
      add_library(${donor} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch_donor.cpp)
    endif()
    vx_target_defaults(${donor})
    set(headers ${std_headers})
    if(kind MATCHES "^test")
      vx_test_code_flags(${donor})
      list(APPEND headers ${test_headers})
      target_link_libraries(${donor} PRIVATE GTest::gtest GTest::gmock)
    endif()
    if(kind MATCHES "_qt$")
      list(APPEND headers ${qt_headers})
      target_link_libraries(${donor} PRIVATE Qt6::Widgets)
    endif()
    target_precompile_headers(${donor} PRIVATE ${headers})
  endforeach()

  get_property(users GLOBAL PROPERTY VX_PCH_USERS)
  foreach(target IN LISTS users)
    get_target_property(kind ${target} VX_PCH_KIND)
    _vx_links_qt(${target} qt)
    if(qt)
      set(kind ${kind}_qt)
    endif()
    target_precompile_headers(${target} REUSE_FROM vx_pch_${kind})
  endforeach()
endfunction()
