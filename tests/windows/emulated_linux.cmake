# A Linux cross build for another processor, its programs run under the
# emulator (QEMU): the same results as the native build in
# MORVIK_HOST_BUILD_DIR, byte for byte. Included from CMakeLists.txt here,
# which sets what cross_check cuts (cross_check_inputs, _options and
# cross_check_compiled_inputs). The unit tests and the tool's tests run
# under the emulator too (tests/, cli/).

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(STATUS "No emulator for ${CMAKE_SYSTEM_PROCESSOR} was found: its programs are built but not run")
  return()
endif()
string(REPLACE ";" "|" emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
set(host_programs ${MORVIK_HOST_BUILD_DIR}/tests/windows)
set(work ${CMAKE_CURRENT_BINARY_DIR}/work)
set(prefix ${CMAKE_SYSTEM_PROCESSOR})

# compare_dumps(NAME INPUTS OPTIONS): both cross_check programs on INPUTS
# ('|'-separated) with OPTIONS.
function(compare_dumps name inputs options)
  add_test(NAME ${prefix}.${name}
    COMMAND ${CMAKE_COMMAND}
      -DHOST_PROGRAM=${host_programs}/cross_check
      -DTARGET_PROGRAM=$<TARGET_FILE:cross_check>
      "-DEMULATOR=${emulator}"
      "-DINPUTS=${inputs}"
      "-DOPTIONS=${options}"
      -DTARGET_PATHS=native
      -DHOST_NAME=${CMAKE_HOST_SYSTEM_PROCESSOR}
      -DTARGET_NAME=${CMAKE_SYSTEM_PROCESSOR}
      -DWORK_DIR=${work}/${name}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/compare_runs.cmake)
endfunction()

# The evaluation text (followed by the program's own generated text), and a
# longer generated text of mixed script and ill-formed bytes on its own.
compare_dumps(cross_check "${cross_check_inputs}" "${cross_check_options}")
compare_dumps(cross_check_generated "${PROJECT_SOURCE_DIR}/data/dict.txt" "--generated|20000")
# The native build's compiled default dictionary, read on the target.
compare_dumps(cross_check_compiled_dict "${cross_check_compiled_inputs}" "${cross_check_options}")

# The compiled default dictionary, made by the tool under the emulator when
# it was built (cli/CMakeLists.txt).
if(MORVIK_COMPILED_DICT)
  add_test(NAME ${prefix}.compiled_dict_bytes
    COMMAND ${CMAKE_COMMAND}
      -DHOST_FILE=${MORVIK_HOST_BUILD_DIR}/dict.mvk
      -DTARGET_FILE=${MORVIK_COMPILED_DICT}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/same_bytes.cmake)
endif()
