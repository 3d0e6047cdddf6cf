# Test registration for the kinds of build tree.
#
#   serwedge_native_test(name SOURCES ... LIBS ...)
#       a GoogleTest program of portable code, run directly (native tree), or
#       through the emulator of a 32-bit tree (native32: CTest puts
#       CMAKE_CROSSCOMPILING_EMULATOR in front of the program). The programs
#       of a tree share a precompiled header; each program's sources are
#       compiled a few at a time as one translation unit (a unity build), so
#       names local to a test source are named for it.
#   serwedge_wine_test(name SOURCES ... LIBS ... [SERIAL COMn ...] [NETDEV name ...]
#                      [TIMEOUT s] [SHARDS n] [XKB_LAYOUT l ...] [SCREEN WxH] [DPI n] [ARGS ...])
#       a GoogleTest program of Windows code, built in both Windows trees and
#       run under Wine in the x86_64 one (the i686 programs cannot run here:
#       building them proves that they compile and link for 32 bits).
#       Each run takes one of the Wine slots (CTest resource "wine",
#       tools/wine/resources.json): a prefix, wine server and X display of
#       its own, so that runs go side by side. SERIAL maps each named port
#       of the slot's prefix to a virtual serial device for the duration of
#       the test (see tools/wine); NETDEV puts a virtual serial device behind
#       ser2net, a serial device server, on free TCP ports. The programs share a main
#       (tools/testsupport/wine_test_main.cpp: in a strict run a skipped
#       test fails) and a precompiled header, and are unity builds too.
#       XKB_LAYOUT gives the test's X display that keyboard layout; with
#       several, the program runs once per layout, as tests name_l.
#       SHARDS splits a long program's tests into n runs that go side by
#       side, as tests name_0 ... (GoogleTest's sharding).
#       SCREEN gives the test's X display that size (1280x1024 otherwise),
#       DPI Windows' logical resolution (96 otherwise; 120 is 125 %).
#   serwedge_wine_run(name TARGET program [SERIAL ...] [NETDEV ...] [TIMEOUT s] [SHARDS n]
#                     [XKB_LAYOUT l ...] [SCREEN WxH] [DPI n] [ARGS ...])
#       another run of a program made by serwedge_wine_test, for example on
#       other layouts or with a gtest filter.
#   serwedge_shipped_program(name)
#       the Windows program name (a test or a benchmark) starts SerWedge.exe:
#       it is given SERWEDGE_EXE, the path of the SerWedge.exe that the win64
#       archive holds, and SERWEDGE_SUMS, the archive's SHA256SUMS beside it
#       (tools/testsupport/shipped_program_win.h holds the one against the
#       other). For a test, CTest first runs the fixture shipped_program,
#       which packages the current sources and unpacks that archive
#       (scripts/shipped-program.sh); every test that starts the program
#       thus runs the file users download, byte for byte.
#   serwedge_linux_test(name SOURCES ... LIBS ... [X11] [TIMEOUT s])
#       a GoogleTest program of the Linux program's parts (linux tree only),
#       run directly; with X11 on an X server of its own (Xvfb, started by
#       tools/linux/run-x11-test.sh, which gives the program DISPLAY).
#   serwedge_fuzz_test(name SOURCES ... LIBS ... [CORPUS dir] [MAX_TIME s] [RUNS n])
#       a libFuzzer target (fuzz tree only), run by CTest for at most MAX_TIME
#       seconds (30) and RUNS inputs (2000000), starting from the seed corpus
#       CORPUS; new inputs go to a corpus folder in the build tree.

if(SERWEDGE_FUZZ)
  # The fuzz tree builds only fuzz targets. Everything in it is instrumented,
  # so the libraries under a target are checked as well as the target.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(WIN32 OR CMAKE_CROSSCOMPILING)
  # The host's GoogleTest libraries are for the host alone: other targets
  # build it from its sources.
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  set(SERWEDGE_GTEST_LIBS gtest gtest_main gmock)
else()
  find_package(GTest REQUIRED)
  set(SERWEDGE_GTEST_LIBS GTest::gtest GTest::gtest_main GTest::gmock)
endif()

# Taken from a precompiled header, the standard library's inlined string
# code no longer counts as a system header's for GCC 12, which then reports
# its known false -Warray-bounds and -Wstringop-overflow positives
# (std::string's operator+ and copies) in the tests: those two warnings are
# off for the test programs, which precompile GoogleTest and with it the
# standard headers.
# The test programs' own sources are compiled with less optimisation: -O1,
# and -O0 with line tables only in the sanitizer tree (the presets give the
# other trees with debug information line tables only too). The code under
# test keeps the tree's options, and the tests' expanded assertions compile
# in about half the time.
# In a unity build GCC takes each included test source for a header and
# warns of a test whose fixture is local to its source (-Wsubobject-linkage);
# that is only so for a header, so the warning is off for the test programs.
set(SERWEDGE_TEST_COMPILE_OPTIONS
  $<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds> $<$<CXX_COMPILER_ID:GNU>:-Wno-stringop-overflow>
  $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>
  $<$<CONFIG:RelWithDebInfo,Release>:-O1> $<$<CONFIG:Debug>:-O0> $<$<CONFIG:Debug>:-g1>)

set(SERWEDGE_WINE_RUNNER ${CMAKE_SOURCE_DIR}/tools/wine/run-wine-test.sh)
set(SERWEDGE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)

if(WIN32 AND NOT SERWEDGE_FUZZ)
  # The main of every Windows test program (a skip fails a strict run), which
  # also carries the programs' precompiled header: <windows.h>, GoogleTest
  # and the standard library headers most tests use are parsed once per tree
  # instead of once per test source.
  add_library(serwedge_wine_test_main OBJECT ${CMAKE_SOURCE_DIR}/tools/testsupport/wine_test_main.cpp)
  target_link_libraries(serwedge_wine_test_main PUBLIC gtest)
  target_compile_options(serwedge_wine_test_main PUBLIC ${SERWEDGE_TEST_COMPILE_OPTIONS})
  target_precompile_headers(serwedge_wine_test_main PRIVATE
    <windows.h> <commctrl.h> <gtest/gtest.h>
    <algorithm> <cstddef> <cstdint> <cstdio> <cstring> <functional> <memory> <optional>
    <string> <string_view> <vector>)
endif()

if(NOT WIN32 AND NOT SERWEDGE_FUZZ)
  # The native test programs' precompiled header: GoogleTest and the
  # standard library headers most tests use, parsed once per tree.
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/native_test_pch.cpp
       CONTENT "// carries the native tests' precompiled header\n")
  add_library(serwedge_native_test_pch OBJECT ${CMAKE_BINARY_DIR}/native_test_pch.cpp)
  target_link_libraries(serwedge_native_test_pch PRIVATE ${SERWEDGE_GTEST_LIBS})
  target_compile_options(serwedge_native_test_pch PRIVATE ${SERWEDGE_TEST_COMPILE_OPTIONS})
  target_precompile_headers(serwedge_native_test_pch PRIVATE
    <gtest/gtest.h>
    <algorithm> <cstddef> <cstdint> <cstdio> <cstring> <functional> <memory> <optional>
    <string> <string_view> <vector>)
endif()

function(serwedge_native_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  # The linux tree builds the program and the tests of its Linux parts
  # only: the portable tables run in the native trees.
  if(WIN32 OR SERWEDGE_FUZZ OR SERWEDGE_LINUX)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${SERWEDGE_GTEST_LIBS})
  target_compile_options(${name} PRIVATE ${SERWEDGE_TEST_COMPILE_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM serwedge_native_test_pch)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
  add_test(NAME ${name} COMMAND ${name})
endfunction()

function(serwedge_wine_test name)
  cmake_parse_arguments(T "" "TIMEOUT;SHARDS;SCREEN;DPI" "SOURCES;LIBS;SERIAL;NETDEV;ARGS;XKB_LAYOUT" ${ARGN})
  if(NOT WIN32)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE serwedge_wine_test_main ${T_LIBS} ${SERWEDGE_GTEST_LIBS})
  target_precompile_headers(${name} REUSE_FROM serwedge_wine_test_main)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
  serwedge_wine_run(${name} TARGET ${name} SERIAL ${T_SERIAL} NETDEV ${T_NETDEV} TIMEOUT ${T_TIMEOUT} SHARDS ${T_SHARDS}
                    XKB_LAYOUT ${T_XKB_LAYOUT} SCREEN ${T_SCREEN} DPI ${T_DPI} ARGS ${T_ARGS})
endfunction()

# One CTest test of a serwedge_wine_run: shard `shard` of `shards` of the
# program's tests (GoogleTest's own sharding).
macro(serwedge_add_wine_test test_name shards shard)
  add_test(NAME ${test_name}
           COMMAND ${SERWEDGE_WINE_RUNNER} --prefix ${SERWEDGE_WINE_PREFIX} ${runner_args} ${layout_args}
                   -- $<TARGET_FILE:${T_TARGET}> ${T_ARGS})
  # Each run takes a Wine slot of its own (a prefix, a wine server and an X
  # display; tools/wine/resources.json): the runs share nothing and go side
  # by side. The longest (by their time limits) start first.
  set_tests_properties(${test_name} PROPERTIES TIMEOUT ${T_TIMEOUT} COST ${T_TIMEOUT} RESOURCE_GROUPS wine:1)
  if(${shards} GREATER 1)
    set_tests_properties(${test_name} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
  endif()
  set_property(TARGET ${T_TARGET} APPEND PROPERTY SERWEDGE_TESTS ${test_name})
endmacro()

function(serwedge_wine_run name)
  cmake_parse_arguments(T "" "TARGET;TIMEOUT;SHARDS;SCREEN;DPI" "SERIAL;NETDEV;ARGS;XKB_LAYOUT" ${ARGN})
  if(NOT WIN32 OR NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
    return()
  endif()
  set(runner_args "")
  foreach(port ${T_SERIAL})
    list(APPEND runner_args --serial ${port})
  endforeach()
  foreach(dev ${T_NETDEV})
    list(APPEND runner_args --netdev ${dev})
  endforeach()
  if(T_SCREEN)
    list(APPEND runner_args --screen ${T_SCREEN})
  endif()
  if(T_DPI)
    list(APPEND runner_args --dpi ${T_DPI})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  list(LENGTH T_XKB_LAYOUT layouts)
  if(layouts EQUAL 0)
    set(T_XKB_LAYOUT "-")
  endif()
  foreach(layout ${T_XKB_LAYOUT})
    set(test_name ${name})
    set(layout_args "")
    if(NOT layout STREQUAL "-")
      set(layout_args --xkb-layout ${layout})
      if(layouts GREATER 1)
        set(test_name ${name}_${layout})
      endif()
    endif()
    if(T_SHARDS GREATER 1)
      math(EXPR last "${T_SHARDS} - 1")
      foreach(shard RANGE ${last})
        serwedge_add_wine_test(${test_name}_${shard} ${T_SHARDS} ${shard})
      endforeach()
    else()
      serwedge_add_wine_test(${test_name} 1 0)
    endif()
  endforeach()
endfunction()

set(SERWEDGE_SHIPPED_DIR ${CMAKE_BINARY_DIR}/shipped)

function(serwedge_shipped_program name)
  if(NOT TARGET ${name})
    return()
  endif()
  target_compile_definitions(${name} PRIVATE
    SERWEDGE_EXE="${SERWEDGE_SHIPPED_DIR}/SerWedge.exe"
    SERWEDGE_SUMS="${SERWEDGE_SHIPPED_DIR}/SHA256SUMS")
  target_link_libraries(${name} PRIVATE advapi32)
  get_property(tests TARGET ${name} PROPERTY SERWEDGE_TESTS)
  if(NOT tests)
    return()
  endif()
  get_property(fixture_added GLOBAL PROPERTY SERWEDGE_SHIPPED_FIXTURE)
  if(NOT fixture_added)
    add_test(NAME shipped_program
             COMMAND ${CMAKE_SOURCE_DIR}/scripts/shipped-program.sh ${SERWEDGE_SHIPPED_DIR})
    # The first packaging builds both product trees.
    set_tests_properties(shipped_program PROPERTIES FIXTURES_SETUP shipped_program TIMEOUT 3600)
    set_property(GLOBAL PROPERTY SERWEDGE_SHIPPED_FIXTURE TRUE)
  endif()
  set_tests_properties(${tests} PROPERTIES FIXTURES_REQUIRED shipped_program)
endfunction()

function(serwedge_fuzz_test name)
  cmake_parse_arguments(T "" "CORPUS;MAX_TIME;RUNS" "SOURCES;LIBS" ${ARGN})
  if(NOT SERWEDGE_FUZZ)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(NOT T_MAX_TIME)
    set(T_MAX_TIME 30)
  endif()
  if(NOT T_RUNS)
    set(T_RUNS 2000000)
  endif()
  set(work_corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${work_corpus})
  set(seed_corpus "")
  if(T_CORPUS)
    set(seed_corpus ${T_CORPUS})
  endif()
  add_test(NAME ${name}
           COMMAND ${name} -max_total_time=${T_MAX_TIME} -runs=${T_RUNS} -timeout=10
                   -print_final_stats=1 ${work_corpus} ${seed_corpus})
  math(EXPR hard_limit "${T_MAX_TIME} * 3 + 60")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${hard_limit})
endfunction()

function(serwedge_linux_test name)
  cmake_parse_arguments(T "X11" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT SERWEDGE_LINUX)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ${SERWEDGE_GTEST_LIBS})
  target_compile_options(${name} PRIVATE ${SERWEDGE_TEST_COMPILE_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM serwedge_native_test_pch)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
  if(T_X11)
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/tools/linux/run-x11-test.sh $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()
