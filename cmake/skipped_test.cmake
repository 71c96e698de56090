# morvik_add_skipped_test(NAME REASON): a test that always runs and reports
# itself skipped, with REASON in its output, in place of a test that cannot
# be built or run in this configuration. ctest then lists it as skipped
# instead of leaving it out without a word.
function(morvik_add_skipped_test name reason)
  message(STATUS "${name} is skipped: ${reason}")
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "skipped: ${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "^skipped: ")
endfunction()
