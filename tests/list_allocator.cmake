# The list allocator, always tested as itself, whatever MORVIK_PLAIN_MALLOC
# chooses for the library: its unit tests in morvik_tests and
# list_allocator_lines, a program that
# loads and unloads a module holding it, and one that loads two copies of
# the library at once. Included from tests/CMakeLists.txt.
target_sources(morvik_tests PRIVATE ${PROJECT_SOURCE_DIR}/interface/list_allocator.cpp)
# Which thread holds the blocks of a line, with an allocator of its own that
# no other test has used.
add_executable(list_allocator_lines ${CMAKE_CURRENT_SOURCE_DIR}/list_allocator_lines_test.cpp
               ${PROJECT_SOURCE_DIR}/interface/list_allocator.cpp)
target_include_directories(list_allocator_lines PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(list_allocator_lines PRIVATE GTest::gtest_main Threads::Threads)
# Under ThreadSanitizer, among the thread tests that ./run test runs there.
set(MORVIK_LINES_TEST_PREFIX "")
if(MORVIK_TSAN)
  set(MORVIK_LINES_TEST_PREFIX "tsan:")
endif()
gtest_discover_tests(list_allocator_lines TEST_PREFIX "${MORVIK_LINES_TEST_PREFIX}" DISCOVERY_TIMEOUT 60)
if(UNIX AND NOT APPLE)
  add_library(list_allocator_probe MODULE ${CMAKE_CURRENT_SOURCE_DIR}/list_allocator_probe.cpp
              ${PROJECT_SOURCE_DIR}/interface/list_allocator.cpp)
  target_include_directories(list_allocator_probe PRIVATE ${PROJECT_SOURCE_DIR})
  add_executable(list_allocator_unload ${CMAKE_CURRENT_SOURCE_DIR}/list_allocator_unload.cpp)
  target_link_libraries(list_allocator_unload PRIVATE Threads::Threads ${CMAKE_DL_LIBS})
  if(MORVIK_EMULATED_TESTS)
    target_compile_definitions(list_allocator_unload PRIVATE MORVIK_UNDER_EMULATOR)
  endif()
  add_test(NAME list_allocator_unload
           COMMAND list_allocator_unload $<TARGET_FILE:list_allocator_probe>)
  # The library as it is built (with whichever allocator MORVIK_PLAIN_MALLOC
  # chose), loaded and unloaded with cuts on threads that outlive it.
  add_test(NAME library_unload_with_live_threads
           COMMAND list_allocator_unload --library $<TARGET_FILE:morvik_php>)
  # Two copies of the library loaded at once, a list of one freed through
  # the other.
  add_executable(two_library_copies ${CMAKE_CURRENT_SOURCE_DIR}/two_library_copies.cpp)
  target_link_libraries(two_library_copies PRIVATE ${CMAKE_DL_LIBS})
  set(MORVIK_PLAIN_OPTION)
  if(MORVIK_PLAIN_MALLOC)
    set(MORVIK_PLAIN_OPTION --plain)
  endif()
  add_test(NAME two_library_copies
           COMMAND two_library_copies $<TARGET_FILE:morvik_php> ${CMAKE_CURRENT_BINARY_DIR} ${MORVIK_PLAIN_OPTION})
  set_tests_properties(list_allocator_unload library_unload_with_live_threads two_library_copies
                       PROPERTIES SKIP_RETURN_CODE 77)
endif()
