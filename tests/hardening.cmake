# Hardening checks that run as programs of their own: the first use of the
# process-wide patterns and stop words from many threads, a fork during
# those first uses, one very large text in one cut, and the C interface
# test under Valgrind. Included from tests/CMakeLists.txt.
find_package(Threads REQUIRED)

# First use in a fresh process, once through the exports and once through
# the engine's accessors (each its own process, so both are a first use).
add_executable(first_use_threads ${CMAKE_CURRENT_SOURCE_DIR}/first_use_threads.cpp)
target_link_libraries(first_use_threads PRIVATE morvik_engine morvik_php Threads::Threads)
add_test(NAME first_use_threads_exports
         COMMAND first_use_threads exports ${CMAKE_SOURCE_DIR}/data/dict.txt)
add_test(NAME first_use_threads_engine COMMAND first_use_threads engine)

# fork() while threads make their first uses; POSIX only. Not under
# ThreadSanitizer, which does not follow a multi-threaded process's fork.
if(UNIX AND NOT MORVIK_TSAN)
  add_executable(fork_during_first_use ${CMAKE_CURRENT_SOURCE_DIR}/fork_during_first_use.cpp)
  target_link_libraries(fork_during_first_use PRIVATE morvik_php Threads::Threads)
  # A trial takes a few milliseconds natively, far longer under an emulator.
  set(MORVIK_FORK_TRIALS 1000)
  if(MORVIK_EMULATED_TESTS)
    set(MORVIK_FORK_TRIALS 50)
  endif()
  add_test(NAME fork_during_first_use
           COMMAND fork_during_first_use ${CMAKE_CURRENT_BINARY_DIR} ${MORVIK_FORK_TRIALS})
  set_tests_properties(fork_during_first_use PROPERTIES SKIP_RETURN_CODE 77)
endif()

# Under ThreadSanitizer the thread test is also built on its own, so that
# build-tsan/ needs to compile nothing else (./run test builds only this,
# list_allocator_lines and first_use_threads there). The list allocator's
# unit tests come along: its caches and shared lists are handed between
# threads.
if(MORVIK_TSAN)
  add_executable(tsan_thread_tests ${CMAKE_CURRENT_SOURCE_DIR}/threads_test.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/list_allocator_test.cpp ${PROJECT_SOURCE_DIR}/interface/list_allocator.cpp)
  target_include_directories(tsan_thread_tests PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(tsan_thread_tests PRIVATE morvik_php GTest::gtest_main)
  target_compile_definitions(tsan_thread_tests PRIVATE MORVIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(tsan_thread_tests TEST_PREFIX "tsan:" DISCOVERY_TIMEOUT 60)
endif()

# A 10 MB text always; 100 MB when MORVIK_LARGE_TESTS=1 (skipped otherwise).
add_executable(large_input ${CMAKE_CURRENT_SOURCE_DIR}/large_input.cpp)
target_link_libraries(large_input PRIVATE morvik_php)
foreach(size 10 100)
  foreach(kind mixed block)
    add_test(NAME large_input_${size}mb_${kind}
             COMMAND large_input ${CMAKE_SOURCE_DIR}/data/dict.txt ${size} ${kind})
    set_tests_properties(large_input_${size}mb_${kind} PROPERTIES SKIP_RETURN_CODE 77
                         TIMEOUT 1800 RUN_SERIAL TRUE)
  endforeach()
endforeach()

# The C interface test under Valgrind: no leak and no invalid access. It
# runs against morvik_php_plain, whose every block is a malloc block that
# Valgrind tracks; in the list allocator's slabs a lost or overrun block
# would go unseen. Only in builds without sanitizers: their runtimes and
# Valgrind exclude each other.
if(CMAKE_CROSSCOMPILING AND TARGET c_api_test_plain)
  morvik_add_skipped_test(c_api_test_valgrind
    "Valgrind runs programs of this machine only, not the ${CMAKE_SYSTEM_PROCESSOR} ones of a cross build")
elseif(NOT MORVIK_SANITIZE AND NOT MORVIK_TSAN AND TARGET c_api_test_plain)
  find_program(MORVIK_VALGRIND valgrind)
  set(MORVIK_VALGRIND_SCRATCH ${CMAKE_CURRENT_BINARY_DIR}/c_api_test_valgrind_scratch)
  file(MAKE_DIRECTORY ${MORVIK_VALGRIND_SCRATCH})
  if(MORVIK_VALGRIND)
    add_test(NAME c_api_test_valgrind
             COMMAND ${MORVIK_VALGRIND} --leak-check=full --error-exitcode=1
                     --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect
                     $<TARGET_FILE:c_api_test_plain> ${MORVIK_VALGRIND_SCRATCH})
  else()
    # Reported as skipped rather than left out silently.
    add_test(NAME c_api_test_valgrind COMMAND ${CMAKE_COMMAND} -E echo "valgrind not found")
    set_tests_properties(c_api_test_valgrind PROPERTIES SKIP_REGULAR_EXPRESSION "valgrind not found")
  endif()
endif()
