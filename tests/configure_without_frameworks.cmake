# The project configures without GoogleTest and Google Benchmark when the
# tests and benchmarks are left to AUTO, saying that they are skipped, and
# refuses to configure when they were asked for by name (ON). The frameworks
# are hidden from find_package, so this holds on a machine that has them.
#
#   cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch dir> -P configure_without_frameworks.cmake
cmake_minimum_required(VERSION 3.20)

foreach(var SOURCE_DIR WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

set(hidden -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
set(failures "")

# configure(NAME EXPECT_OK EXPECTED_TEXT [CMAKE ARGS...])
function(configure name expect_ok expected)
  file(REMOVE_RECURSE "${WORK_DIR}/${name}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}/${name}" ${hidden} ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${out}${err}")
  if(expect_ok AND NOT rc EQUAL 0)
    set(problem "did not configure")
  elseif(NOT expect_ok AND rc EQUAL 0)
    set(problem "configured, but should have failed")
  else()
    string(FIND "${text}" "${expected}" at)
    if(at EQUAL -1)
      set(problem "does not say \"${expected}\"")
    endif()
  endif()
  if(DEFINED problem)
    set(failures "${failures}  ${name} (${ARGN}): ${problem}:\n${out}${err}\n" PARENT_SCOPE)
  endif()
  file(REMOVE_RECURSE "${WORK_DIR}/${name}")
endfunction()

configure(auto_tests TRUE "The tests are skipped: GoogleTest was not found")
configure(auto_bench TRUE "The benchmarks are skipped: Google Benchmark was not found")
configure(tests_on FALSE "MORVIK_BUILD_TESTS is ON, but GoogleTest was not found" -DMORVIK_BUILD_TESTS=ON)
configure(bench_on FALSE "MORVIK_BUILD_BENCH is ON, but Google Benchmark was not found"
          -DMORVIK_BUILD_TESTS=OFF -DMORVIK_BUILD_BENCH=ON)

if(failures)
  message(FATAL_ERROR "configuring without the test frameworks:\n${failures}")
endif()
message(STATUS "configures without GoogleTest and Google Benchmark; refuses when they are asked for")
