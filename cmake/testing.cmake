# Test helpers. Portable tests run natively; Windows tests run under wine64
# through scripts/wine-test, each in a throwaway prefix of its own.
set(SUITE_WINE_TEST ${PROJECT_SOURCE_DIR}/scripts/wine-test)
# Unicode's character data (Debian package unicode-data), for checking tables
# of letters against it.
set(SUITE_UNICODE_DATA /usr/share/unicode/UnicodeData.txt CACHE FILEPATH "UnicodeData.txt")

if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(SUITE_RUNS_WINDOWS_TESTS ON)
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

# One CTest entry that runs a test executable under scripts/wine-test: its
# files copied beside it, the runner's options, the program's arguments and
# the environment. A time-out of "" means 300 s.
function(suite_add_wine_run name target timeout files runner_options args environment)
  set(copies)
  foreach(f IN LISTS files)
    list(APPEND copies --copy ${f})
  endforeach()
  if(NOT timeout)
    set(timeout 300)
  endif()
  add_test(NAME ${name}
           COMMAND ${SUITE_WINE_TEST} --timeout ${timeout} ${copies} ${runner_options} $<TARGET_FILE:${target}> ${args})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} LABELS wine)
  if(environment)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()

# suite_wine_test(NAME SOURCES ... [LIBS ...] [FILES ...] [DEPENDS ...] [TIMEOUT s]
#                 [RUNNER_OPTIONS ...])
# FILES are copied next to the test executable inside the prefix (C:\suite).
# RUNNER_OPTIONS go to scripts/wine-test (for example --unready-drive X or
# --extra-drive E).
# Every Windows test uses the suite's own main (common controls initialised).
function(suite_wine_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;FILES;DEPENDS;RUNNER_OPTIONS" ${ARGN})
  if(NOT WIN32 OR SUITE_STUB_ONLY)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  suite_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} suite_wine_gtest_main)
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  if(SUITE_RUNS_WINDOWS_TESTS)
    suite_add_wine_run(${name} ${name} "${T_TIMEOUT}" "${T_FILES}" "${T_RUNNER_OPTIONS}" "" "")
  endif()
endfunction()

# suite_wine_test_run(NAME TARGET test [ARGS ...] [ENVIRONMENT VAR=VALUE ...] [FILES ...] [TIMEOUT s])
# One more run of a test executable made by suite_wine_test, with its own
# arguments (such as a --gtest_filter) and environment: LC_ALL=vi_VN.UTF-8
# makes Wine a Vietnamese Windows (code page 1258).
function(suite_wine_test_run name)
  cmake_parse_arguments(T "" "TARGET;TIMEOUT" "ARGS;ENVIRONMENT;FILES" ${ARGN})
  if(WIN32 AND SUITE_RUNS_WINDOWS_TESTS)
    suite_add_wine_run(${name} ${T_TARGET} "${T_TIMEOUT}" "${T_FILES}" "" "${T_ARGS}" "${T_ENVIRONMENT}")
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
