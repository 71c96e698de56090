# Writes a dictionary under a folder with a Chinese name (a UTF-8 path on
# this side) and has unicode_path_test open it under Wine, where the folder
# is Z:\...\词典目录.
#
#   cmake -DEMULATOR=<wine> -DPROGRAM=<unicode_path_test.exe>
#         -DWORK_DIR=<ASCII dir> -P unicode_path_case.cmake
cmake_minimum_required(VERSION 3.20)

foreach(var EMULATOR PROGRAM WORK_DIR)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
if(NOT WORK_DIR MATCHES "^[ -~]+$")
  message(FATAL_ERROR "WORK_DIR must be ASCII so that only the folder below it is not: ${WORK_DIR}")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(WRITE "${WORK_DIR}/词典目录/用户词典.txt" "测试专用词 100\n")

string(REPLACE "/" "\\" dir "${WORK_DIR}")
# Wine maps file names to Unix bytes in the locale's character set: under
# the C locale of a bare root shell it cannot name the folder at all.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C.UTF-8 "${EMULATOR}" "${PROGRAM}" "Z:${dir}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "unicode_path_test failed (${rc}):\n${out}${err}")
endif()
message(STATUS "${out}")
