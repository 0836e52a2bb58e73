# Included by ctest (through TEST_INCLUDE_FILES, see brivel_add_test_suites in brivel.cmake):
# registers one test per GoogleTest suite of a test program, "<program>.<Suite>", run as
# "<program> --gtest_filter=<Suite>.*". A process per suite rather than per case: each sanitized
# program's start (loading Qt, the sanitizer runtimes, the application object) costs about half a
# processor second, which over a process per case was a fifth of the suite's run.
#
# Expects BRIVEL_SUITES_CMAKE (ctest's reading of test files defines no CMAKE_COMMAND),
# BRIVEL_SUITES_PROGRAM, BRIVEL_SUITES_LIST (a cache of the listing, rewritten when the
# program is newer), BRIVEL_SUITES_CASE_TIMEOUT (seconds per case), BRIVEL_SUITES_ENVIRONMENT and
# BRIVEL_SUITES_ENVIRONMENT_MODIFICATION.

if(NOT EXISTS "${BRIVEL_SUITES_PROGRAM}")
  get_filename_component(_brivel_missing "${BRIVEL_SUITES_PROGRAM}" NAME)
  add_test("${_brivel_missing}_NOT_BUILT" "${_brivel_missing}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${BRIVEL_SUITES_LIST}" OR "${BRIVEL_SUITES_PROGRAM}" IS_NEWER_THAN "${BRIVEL_SUITES_LIST}")
  execute_process(
    COMMAND "${BRIVEL_SUITES_CMAKE}" -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            "${BRIVEL_SUITES_PROGRAM}" --gtest_list_tests
    OUTPUT_VARIABLE _brivel_listing
    RESULT_VARIABLE _brivel_result
    TIMEOUT 60)
  if(NOT _brivel_result EQUAL 0)
    get_filename_component(_brivel_name "${BRIVEL_SUITES_PROGRAM}" NAME)
    add_test("${_brivel_name}_LISTING_FAILED" "${BRIVEL_SUITES_PROGRAM}" --gtest_list_tests)
    return()
  endif()
  # The listing: "Suite." lines (a typed or parameterised suite adds "  # ..."), then its cases
  # indented by two spaces. Disabled cases are left out by the filter as gtest itself does.
  string(REPLACE ";" "\\;" _brivel_listing "${_brivel_listing}")
  string(REPLACE "\n" ";" _brivel_lines "${_brivel_listing}")
  set(_brivel_out "")
  set(_brivel_suite "")
  set(_brivel_cases 0)
  foreach(_brivel_line IN LISTS _brivel_lines)
    if(_brivel_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      if(NOT _brivel_suite STREQUAL "" AND _brivel_cases GREATER 0)
        string(APPEND _brivel_out "${_brivel_suite} ${_brivel_cases}\n")
      endif()
      set(_brivel_suite "${CMAKE_MATCH_1}")
      set(_brivel_cases 0)
    elseif(_brivel_line MATCHES "^  ([^ ]+)" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      math(EXPR _brivel_cases "${_brivel_cases} + 1")
    endif()
  endforeach()
  if(NOT _brivel_suite STREQUAL "" AND _brivel_cases GREATER 0)
    string(APPEND _brivel_out "${_brivel_suite} ${_brivel_cases}\n")
  endif()
  file(WRITE "${BRIVEL_SUITES_LIST}" "${_brivel_out}")
endif()

file(STRINGS "${BRIVEL_SUITES_LIST}" _brivel_entries)
get_filename_component(_brivel_program_name "${BRIVEL_SUITES_PROGRAM}" NAME)
foreach(_brivel_entry IN LISTS _brivel_entries)
  string(REPLACE " " ";" _brivel_parts "${_brivel_entry}")
  list(GET _brivel_parts 0 _brivel_suite)
  list(GET _brivel_parts 1 _brivel_cases)
  # Each case keeps its own limit; a suite gets their sum, at most half an hour.
  math(EXPR _brivel_timeout "${_brivel_cases} * ${BRIVEL_SUITES_CASE_TIMEOUT}")
  if(_brivel_timeout GREATER 1800)
    set(_brivel_timeout 1800)
  endif()
  # Named after program and suite: two programs may hold one suite (one built at two scales).
  set(_brivel_test "${_brivel_program_name}.${_brivel_suite}")
  add_test("${_brivel_test}" "${BRIVEL_SUITES_PROGRAM}" "--gtest_filter=${_brivel_suite}.*")
  set_tests_properties("${_brivel_test}" PROPERTIES TIMEOUT "${_brivel_timeout}"
                       ENVIRONMENT "${BRIVEL_SUITES_ENVIRONMENT}")
  if(BRIVEL_SUITES_ENVIRONMENT_MODIFICATION)
    set_tests_properties("${_brivel_test}" PROPERTIES
                         ENVIRONMENT_MODIFICATION "${BRIVEL_SUITES_ENVIRONMENT_MODIFICATION}")
  endif()
endforeach()
