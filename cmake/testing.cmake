# Test helpers. Portable tests run natively; Windows tests run under Wine
# through scripts/wine-test, each in a throwaway prefix of its own: the 64-bit
# build's on 64-bit Windows, the 32-bit build's on 64-bit Windows (WoW64, the
# common case) and, for the programs' end-to-end tests, on a pure 32-bit
# Windows too. A Windows test's name says which: NAME_win64,
# NAME_win32_on_win64, NAME_win32_on_win32.
set(SUITE_WINE_TEST ${PROJECT_SOURCE_DIR}/scripts/wine-test)
# Unicode's character data (Debian package unicode-data), for checking tables
# of letters against it.
set(SUITE_UNICODE_DATA /usr/share/unicode/UnicodeData.txt CACHE FILEPATH "UnicodeData.txt")

if(WIN32)
  set(SUITE_RUNS_WINDOWS_TESTS ON)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(SUITE_WINDOWS_BUILD win64)
  else()
    set(SUITE_WINDOWS_BUILD win32)
    # The 32-bit tests that compare with what the 64-bit programs see take
    # them from the 64-bit build.
    set(SUITE_WIN64_BIN ${PROJECT_SOURCE_DIR}/build/win64/bin CACHE PATH "The 64-bit build's programs")
  endif()
else()
  set(SUITE_RUNS_WINDOWS_TESTS OFF)
endif()

# suite_native_test(NAME SOURCES ... [LIBS ...])
function(suite_native_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(WIN32 OR SUITE_STUB_ONLY)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  suite_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
endfunction()

# The CTest entries that run a test executable under scripts/wine-test: its
# files copied beside it, the runner's options, the program's arguments and
# the environment; one on each Windows the build is tested on (see above).
# A time-out of "" means 300 s.
function(suite_add_wine_runs name target timeout files runner_options args environment end_to_end)
  set(copies)
  foreach(f IN LISTS files)
    list(APPEND copies --copy ${f})
  endforeach()
  if(NOT timeout)
    set(timeout 300)
  endif()
  if(SUITE_WINDOWS_BUILD STREQUAL win64)
    set(runs "win64;win64")
  elseif(end_to_end)
    set(runs "win32_on_win64;win64;win32_on_win32;win32")
  else()
    set(runs "win32_on_win64;win64")
  endif()
  while(runs)
    list(POP_FRONT runs suffix windows)
    add_test(NAME ${name}_${suffix}
             COMMAND ${SUITE_WINE_TEST} --windows ${windows} --timeout ${timeout} ${copies} ${runner_options}
                     $<TARGET_FILE:${target}> ${args})
    # Labels for picking a build's or a Windows' runs: ctest -L win32_on_win32.
    set(labels wine ${SUITE_WINDOWS_BUILD} ${suffix})
    list(REMOVE_DUPLICATES labels)
    set_tests_properties(${name}_${suffix} PROPERTIES TIMEOUT ${timeout} LABELS "${labels}")
    if(environment)
      set_tests_properties(${name}_${suffix} PROPERTIES ENVIRONMENT "${environment}")
    endif()
  endwhile()
endfunction()

# suite_wine_test(NAME SOURCES ... [LIBS ...] [FILES ...] [DEPENDS ...] [TIMEOUT s]
#                 [RUNNER_OPTIONS ...] [END_TO_END])
# FILES are copied next to the test executable inside the prefix (C:\suite).
# RUNNER_OPTIONS go to scripts/wine-test (for example --unready-drive X or
# --extra-drive E). END_TO_END marks the tests that drive the programs' real
# windows or command line: the 32-bit build runs them on a pure 32-bit
# Windows as well.
# Every Windows test uses the suite's own main (common controls initialised).
function(suite_wine_test name)
  cmake_parse_arguments(T "END_TO_END" "TIMEOUT" "SOURCES;LIBS;FILES;DEPENDS;RUNNER_OPTIONS" ${ARGN})
  if(NOT WIN32 OR SUITE_STUB_ONLY)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  suite_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} suite_wine_gtest_main)
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  suite_add_wine_runs(${name} ${name} "${T_TIMEOUT}" "${T_FILES}" "${T_RUNNER_OPTIONS}" "" "" ${T_END_TO_END})
endfunction()

# suite_wine_test_run(NAME TARGET test [ARGS ...] [ENVIRONMENT VAR=VALUE ...] [FILES ...] [TIMEOUT s]
#                     [END_TO_END])
# One more run of a test executable made by suite_wine_test, with its own
# arguments (such as a --gtest_filter) and environment: LC_ALL=vi_VN.UTF-8
# makes Wine a Vietnamese Windows (code page 1258).
function(suite_wine_test_run name)
  cmake_parse_arguments(T "END_TO_END" "TARGET;TIMEOUT" "ARGS;ENVIRONMENT;FILES" ${ARGN})
  if(WIN32)
    suite_add_wine_runs(${name} ${T_TARGET} "${T_TIMEOUT}" "${T_FILES}" "" "${T_ARGS}" "${T_ENVIRONMENT}"
                        ${T_END_TO_END})
  endif()
endfunction()

# suite_fuzz_target(NAME SOURCES ... [LIBS ...] CORPUS dir)
# Natively the target replays its saved corpus as a regression test; with
# SUITE_LIBFUZZER it is a libFuzzer binary for longer runs (scripts/fuzz).
function(suite_fuzz_target name)
  cmake_parse_arguments(T "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(WIN32)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  suite_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  if(SUITE_LIBFUZZER)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${name} PRIVATE suite_fuzz_replay)
    add_test(NAME ${name}_corpus COMMAND ${name} ${T_CORPUS})
    set_tests_properties(${name}_corpus PROPERTIES LABELS fuzz)
  endif()
endfunction()
