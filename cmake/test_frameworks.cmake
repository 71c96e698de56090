# Decides whether the tests and the benchmarks are built, from
# MORVIK_BUILD_TESTS and MORVIK_BUILD_BENCH (AUTO, ON or OFF, or any of
# CMake's boolean spellings), and sets both to ON or OFF as normal variables.
#
#   AUTO  built when GoogleTest (tests) or Google Benchmark (benchmarks) is
#         found; otherwise left out, with a message saying why
#   ON    built; a missing framework is a configure error
#   OFF   left out
#
# A cross build (Windows, see tests/windows) runs no unit test and no
# benchmark on the build machine: its tests need no framework, and the
# benchmarks are left out.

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

if(CMAKE_CROSSCOMPILING)
  string(TOUPPER "${MORVIK_BUILD_TESTS}" morvik_tests_mode)
  if(morvik_tests_mode STREQUAL "AUTO" OR MORVIK_BUILD_TESTS)
    set(MORVIK_BUILD_TESTS ON)
  else()
    set(MORVIK_BUILD_TESTS OFF)
  endif()
  set(MORVIK_BUILD_BENCH OFF)
else()
  morvik_resolve_build_option(MORVIK_BUILD_TESTS GTest GoogleTest "The tests"
                              "Debian: apt-get install libgtest-dev libgmock-dev")
  morvik_resolve_build_option(MORVIK_BUILD_BENCH benchmark "Google Benchmark" "The benchmarks"
                              "Debian: apt-get install libbenchmark-dev")
endif()
