# Runs one program built for this machine and the same program built for
# another (Windows under Wine, or Linux on another processor under QEMU) on
# the same inputs, and requires byte-identical outputs.
#
#   cmake -DHOST_PROGRAM=<exe> -DTARGET_PROGRAM=<exe.exe> -DEMULATOR=<wine>
#         -DINPUTS=<path>|<path>... [-DOPTIONS=<arg>|<arg>...]
#         [-DTARGET_PATHS=windows|native] [-DHOST_NAME=linux] [-DTARGET_NAME=windows]
#         -DWORK_DIR=<dir> -P compare_runs.cmake
#
# Both are called as PROGRAM INPUTS... OPTIONS... OUT. Lists (EMULATOR, the
# emulator's command with its arguments, too) are separated by '|' so that
# they pass through add_test unsplit. With TARGET_PATHS=windows (the
# default) the target program gets the paths as Wine sees them: Z: followed
# by the Unix path; with native, as they are. HOST_NAME and TARGET_NAME name
# the two outputs.
cmake_minimum_required(VERSION 3.20)

foreach(var HOST_PROGRAM TARGET_PROGRAM EMULATOR INPUTS WORK_DIR)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
foreach(program IN ITEMS "${HOST_PROGRAM}" "${TARGET_PROGRAM}")
  if(NOT EXISTS "${program}")
    message(FATAL_ERROR "${program} does not exist. The host side comes from the "
                        "native build (MORVIK_HOST_BUILD_DIR): build it first, "
                        "e.g. cmake --build build")
  endif()
endforeach()

if(NOT DEFINED TARGET_PATHS)
  set(TARGET_PATHS windows)
endif()
if(NOT DEFINED HOST_NAME)
  set(HOST_NAME linux)
endif()
if(NOT DEFINED TARGET_NAME)
  set(TARGET_NAME windows)
endif()
string(REPLACE "|" ";" emulator "${EMULATOR}")

# The path as the target program sees it.
function(target_path unix_path out)
  if(TARGET_PATHS STREQUAL "windows")
    string(REPLACE "/" "\\" p "${unix_path}")
    set(${out} "Z:${p}" PARENT_SCOPE)
  else()
    set(${out} "${unix_path}" PARENT_SCOPE)
  endif()
endfunction()

string(REPLACE "|" ";" inputs "${INPUTS}")
string(REPLACE "|" ";" options "${OPTIONS}")
set(host_inputs "")
set(target_inputs "")
foreach(input IN LISTS inputs)
  if(NOT EXISTS "${input}")
    message(FATAL_ERROR "${input} does not exist")
  endif()
  list(APPEND host_inputs "${input}")
  target_path("${input}" w)
  list(APPEND target_inputs "${w}")
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(host_out "${WORK_DIR}/${HOST_NAME}.out")
set(target_out "${WORK_DIR}/${TARGET_NAME}.out")
target_path("${target_out}" target_out_w)

execute_process(COMMAND "${HOST_PROGRAM}" ${host_inputs} ${options} "${host_out}"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${HOST_PROGRAM} failed (${rc}):\n${err}")
endif()
execute_process(COMMAND ${emulator} "${TARGET_PROGRAM}" ${target_inputs} ${options} "${target_out_w}"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TARGET_PROGRAM} under ${emulator} failed (${rc}):\n${err}")
endif()

file(SIZE "${host_out}" host_size)
file(SIZE "${target_out}" target_size)
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${host_out}" "${target_out}"
                RESULT_VARIABLE differ)
if(differ)
  set(detail "")
  find_program(DIFF diff)
  if(DIFF)
    execute_process(COMMAND "${DIFF}" -a "${host_out}" "${target_out}"
                    OUTPUT_VARIABLE detail)
    string(LENGTH "${detail}" detail_len)
    if(detail_len GREATER 6000)
      string(SUBSTRING "${detail}" 0 6000 detail)
      string(APPEND detail "\n...")
    endif()
  endif()
  # Plain message() prints the diff as it is; FATAL_ERROR would reflow it.
  message("${detail}")
  message(FATAL_ERROR "the ${HOST_NAME} and ${TARGET_NAME} outputs differ (${host_size} and ${target_size} "
                      "bytes; both kept in ${WORK_DIR}, the diff above)")
endif()
message(STATUS "identical outputs, ${host_size} bytes")
