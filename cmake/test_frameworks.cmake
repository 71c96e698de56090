# Decides whether the tests and the benchmarks are built, from
# MORVIK_BUILD_TESTS and MORVIK_BUILD_BENCH (AUTO, ON or OFF, or any of
# CMake's boolean spellings), and sets both to ON or OFF as normal variables.
#
#   AUTO  built when GoogleTest (tests) or Google Benchmark (benchmarks) is
#         found; otherwise left out, with a message saying why
#   ON    built; a missing framework is a configure error
#   OFF   left out
#
# A cross build leaves the benchmarks out. A Windows cross build (see
# tests/windows) runs no unit test: its tests need no framework. A cross
# build for another Linux (or other non-Windows, non-Apple system) with an
# emulator that runs its programs (CMAKE_CROSSCOMPILING_EMULATOR, QEMU for
# cmake/aarch64-linux-gnu.cmake) runs every unit test under the emulator,
# with GoogleTest built for the target from its sources
# (MORVIK_GOOGLETEST_SOURCE_DIR, Debian's googletest package): there
# MORVIK_EMULATED_TESTS is ON, and OFF everywhere else.

function(morvik_resolve_build_option option package package_name what install_hint)
  string(TOUPPER "${${option}}" mode)
  set(enabled OFF)
  if(mode STREQUAL "AUTO" OR ${option})
    find_package(${package} QUIET)
    if(${package}_FOUND)
      set(enabled ON)
    elseif(mode STREQUAL "AUTO")
      message(STATUS "${what} are skipped: ${package_name} was not found (${install_hint}); "
                     "-D${option}=ON makes this an error")
    else()
      message(FATAL_ERROR "${option} is ${${option}}, but ${package_name} was not found "
                          "(${install_hint}). Install it, or configure with -D${option}=OFF.")
    endif()
  endif()
  set(${option} ${enabled} PARENT_SCOPE)
endfunction()

# Sets MORVIK_EMULATED_TESTS in a cross build; MODE is MORVIK_BUILD_TESTS as
# it was given. Without GoogleTest's sources, AUTO leaves the unit tests out
# and says so, ON is a configure error.
function(morvik_resolve_emulated_tests mode)
  set(MORVIK_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
      "GoogleTest's sources, built for the target in a cross build that runs its unit tests")
  set(enabled OFF)
  if(MORVIK_BUILD_TESTS AND CMAKE_CROSSCOMPILING_EMULATOR AND NOT WIN32 AND NOT APPLE)
    if(EXISTS ${MORVIK_GOOGLETEST_SOURCE_DIR}/googletest/CMakeLists.txt)
      set(enabled ON)
    elseif(mode STREQUAL "AUTO")
      message(STATUS "The unit tests are skipped: GoogleTest's sources were not found in "
                     "${MORVIK_GOOGLETEST_SOURCE_DIR} (Debian: apt-get install googletest); "
                     "-DMORVIK_BUILD_TESTS=ON makes this an error")
    else()
      message(FATAL_ERROR "MORVIK_BUILD_TESTS is ${mode}, but GoogleTest's sources were not found in "
                          "${MORVIK_GOOGLETEST_SOURCE_DIR} (Debian: apt-get install googletest). "
                          "Install them, set MORVIK_GOOGLETEST_SOURCE_DIR, or configure with "
                          "-DMORVIK_BUILD_TESTS=OFF.")
    endif()
  endif()
  set(MORVIK_EMULATED_TESTS ${enabled} PARENT_SCOPE)
endfunction()

if(CMAKE_CROSSCOMPILING)
  string(TOUPPER "${MORVIK_BUILD_TESTS}" morvik_tests_mode)
  if(morvik_tests_mode STREQUAL "AUTO" OR MORVIK_BUILD_TESTS)
    set(MORVIK_BUILD_TESTS ON)
  else()
    set(MORVIK_BUILD_TESTS OFF)
  endif()
  set(MORVIK_BUILD_BENCH OFF)
  morvik_resolve_emulated_tests("${morvik_tests_mode}")
else()
  set(MORVIK_EMULATED_TESTS OFF)
  morvik_resolve_build_option(MORVIK_BUILD_TESTS GTest GoogleTest "The tests"
                              "Debian: apt-get install libgtest-dev libgmock-dev")
  morvik_resolve_build_option(MORVIK_BUILD_BENCH benchmark "Google Benchmark" "The benchmarks"
                              "Debian: apt-get install libbenchmark-dev")
endif()
