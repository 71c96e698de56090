# Builds the library of a macOS build tree twice, the second time after a
# clean and, where taskset is found, on one processor only, and requires the
# same bytes both times (Zig's linker divides its work by the number of
# processors).
#
#   cmake -DTREE=<build tree> -DFILE=<library file name> [-DJOBS=N]
#         -P reproducible_build.cmake
#
# An absent tree is reported as skipped ("skipped: ...").
cmake_minimum_required(VERSION 3.20)

foreach(var TREE FILE)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
if(NOT DEFINED JOBS)
  set(JOBS 2)
endif()
if(NOT EXISTS "${TREE}/CMakeCache.txt")
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo
                  "skipped: ${TREE} is absent (tools/build_macos.sh makes it)")
  return()
endif()

function(build_library)
  execute_process(COMMAND ${ARGN} ${CMAKE_COMMAND} --build "${TREE}" -j ${JOBS} --target morvik_php
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building ${TREE} failed:\n${out}")
  endif()
endfunction()

set(first "${TREE}/reproducible-first.dylib")
build_library()
file(COPY_FILE "${TREE}/${FILE}" "${first}")
execute_process(COMMAND ${CMAKE_COMMAND} --build "${TREE}" --target clean RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cleaning ${TREE} failed")
endif()
# The first processor that this process may run on.
set(one_processor "")
find_program(TASKSET taskset)
if(TASKSET)
  execute_process(COMMAND sh -c "exec '${TASKSET}' -cp $$" OUTPUT_VARIABLE affinity RESULT_VARIABLE rc)
  if(rc EQUAL 0 AND affinity MATCHES ": *([0-9]+)")
    set(one_processor "${TASKSET}" -c ${CMAKE_MATCH_1})
  endif()
endif()
build_library(${one_processor})
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${first}" "${TREE}/${FILE}" RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "${TREE}/${FILE}: a second build from the same sources gave other bytes "
                      "(the first is kept as ${first})")
endif()
file(REMOVE "${first}")
message(STATUS "${TREE}/${FILE}: the same bytes from two builds")
