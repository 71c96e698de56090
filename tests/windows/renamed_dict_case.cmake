# Compiles two small dictionaries with the host's tool and has
# renamed_dict_test rename one over the other under Wine.
#
#   cmake -DEMULATOR=<wine> -DPROGRAM=<renamed_dict_test.exe>
#         -DHOST_TOOL=<native morvik> -DWORK_DIR=<dir> -P renamed_dict_case.cmake
cmake_minimum_required(VERSION 3.20)

foreach(var EMULATOR PROGRAM HOST_TOOL WORK_DIR)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(WRITE "${WORK_DIR}/apart.txt" "北京 10\n大学 8\n北京大学 3\n")
file(WRITE "${WORK_DIR}/joined.txt" "北京 10\n大学 8\n北京大学 30000\n")
foreach(name apart joined)
  execute_process(COMMAND "${HOST_TOOL}" compile "${WORK_DIR}/${name}.txt" "${WORK_DIR}/${name}.mvk"
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "morvik compile ${name}.txt failed (${rc}): ${err}")
  endif()
endforeach()

string(REPLACE "/" "\\" dir "${WORK_DIR}")
execute_process(COMMAND "${EMULATOR}" "${PROGRAM}" "Z:${dir}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "renamed_dict_test failed (${rc}):\n${out}${err}")
endif()
message(STATUS "${out}")
