# Every export gives the same results with a compiled dictionary as with the
# text it was compiled from: cross_check dumps every export's output for the
# text TEXT (and its own generated text) with each, and the dumps must be
# identical byte for byte. Also: compiling the same text twice gives the
# same bytes, a compiled file compiles again, and --check describes it.
#   cmake -DMORVIK=... -DCROSS_CHECK=... -DDICT=... -DTEXT=... -DWORK_DIR=...
#         [-DLAUNCHER=<emulator>] -P compiled_cross_check.cmake
# LAUNCHER, when set, runs both programs (built for another machine).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

if(LAUNCHER)
  set(MORVIK ${LAUNCHER} ${MORVIK})
  set(CROSS_CHECK ${LAUNCHER} ${CROSS_CHECK})
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${status}):\n${out}${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

run(${MORVIK} compile ${DICT} ${WORK_DIR}/dict.mvk)
file(MAKE_DIRECTORY ${WORK_DIR}/again)
run(${MORVIK} compile ${DICT} ${WORK_DIR}/again/dict.mvk)
run(${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/dict.mvk ${WORK_DIR}/again/dict.mvk)
run(${MORVIK} compile ${WORK_DIR}/dict.mvk ${WORK_DIR}/recompiled.mvk)
run(${MORVIK} compile --check ${WORK_DIR}/recompiled.mvk)
run(${MORVIK} compile --check ${WORK_DIR}/dict.mvk)
get_filename_component(dict_name ${DICT} NAME)
if(NOT last_output MATCHES "^format version 2\nmade from ${dict_name} \\([0-9]+ bytes, [0-9]+ words\\)\n")
  message(FATAL_ERROR "unexpected --check output:\n${last_output}")
endif()

if(EXISTS ${TEXT})
  set(input ${TEXT})
else()
  set(input --generated 3000)
endif()
run(${CROSS_CHECK} ${DICT} ${input} ${WORK_DIR}/text.dump)
run(${CROSS_CHECK} ${WORK_DIR}/dict.mvk ${input} ${WORK_DIR}/compiled.dump)
run(${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/text.dump ${WORK_DIR}/compiled.dump)
file(SIZE ${WORK_DIR}/text.dump dump_size)
if(dump_size LESS 100000)
  message(FATAL_ERROR "the dump of ${input} is only ${dump_size} bytes")
endif()
