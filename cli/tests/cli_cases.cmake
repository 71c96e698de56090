# Runs one end-to-end case of the morvik tool:
#   cmake -DMORVIK=<tool> -DCASE=<name> -DWORK_DIR=<scratch dir> -P cli_cases.cmake
# Every case uses the small dictionary written below, so the expected words
# do not depend on the shipped dictionary.

foreach(required MORVIK CASE WORK_DIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "cli_cases.cmake needs -D${required}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(DICT "${WORK_DIR}/dict.txt")
file(WRITE "${DICT}" "我 100\n来到 50\n北京 80\n清华 30\n华大 10\n大学 60\n清华大学 40\n")

# run_morvik(ARGS <arg>... [INPUT <file>] [ENV <NAME=VALUE|--unset=NAME>...])
# runs the tool with MORVIK_DICT unset unless ENV sets it, and leaves
# RC, OUT and ERR in the caller's scope.
function(run_morvik)
  cmake_parse_arguments(RUN "" "INPUT" "ARGS;ENV" ${ARGN})
  set(input_option)
  if(RUN_INPUT)
    set(input_option INPUT_FILE "${RUN_INPUT}")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=MORVIK_DICT ${RUN_ENV} "${MORVIK}" ${RUN_ARGS}
    ${input_option}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(RC "${rc}" PARENT_SCOPE)
  set(OUT "${out}" PARENT_SCOPE)
  set(ERR "${err}" PARENT_SCOPE)
  set(LAST_ARGS "${RUN_ARGS}" PARENT_SCOPE)
endfunction()

function(fail what)
  string(LENGTH "${OUT}" out_length)
  if(out_length GREATER 2000)
    string(SUBSTRING "${OUT}" 0 2000 shown_out)
    set(shown_out "${shown_out}... (${out_length} bytes)")
  else()
    set(shown_out "${OUT}")
  endif()
  message(FATAL_ERROR "morvik ${LAST_ARGS}: ${what}\n"
    "exit status: ${RC}\nstdout:\n${shown_out}\nstderr:\n${ERR}")
endfunction()

function(expect_status expected)
  if(NOT RC STREQUAL "${expected}")
    fail("expected exit status ${expected}")
  endif()
endfunction()

function(expect_stdout expected)
  if(NOT OUT STREQUAL "${expected}")
    fail("expected on stdout:\n${expected}")
  endif()
endfunction()

function(expect_stdout_matches regex)
  if(NOT OUT MATCHES "${regex}")
    fail("expected stdout to match: ${regex}")
  endif()
endfunction()

function(expect_stderr_matches regex)
  if(NOT ERR MATCHES "${regex}")
    fail("expected stderr to match: ${regex}")
  endif()
endfunction()

if(CASE STREQUAL "cut_arguments")
  # One output line per argument; options may follow the text.
  run_morvik(ARGS cut --no-hmm --dict "${DICT}" 我来到北京清华大学 北京大学)
  expect_status(0)
  expect_stdout("我 / 来到 / 北京 / 清华大学\n北京 / 大学\n")
  run_morvik(ARGS cut 我来到北京清华大学 --dict "${DICT}")
  expect_status(0)
  expect_stdout("我 / 来到 / 北京 / 清华大学\n")
  # After "--" a text that looks like an option is still text.
  run_morvik(ARGS cut --dict "${DICT}" -- --all)
  expect_status(0)
  expect_stdout_matches("^-")

elseif(CASE STREQUAL "cut_stdin_crlf")
  # CR LF line ends are dropped, an empty line stays an empty line, and a
  # last line without a line end is still cut.
  file(WRITE "${WORK_DIR}/input.txt" "我来到北京\r\n清华大学\r\n\r\n北京大学")
  run_morvik(ARGS cut --dict "${DICT}" INPUT "${WORK_DIR}/input.txt")
  expect_status(0)
  expect_stdout("我 / 来到 / 北京\n清华大学\n\n北京 / 大学\n")

elseif(CASE STREQUAL "cut_long_line")
  # A line far longer than any read buffer, followed by a short one.
  string(REPEAT "北京" 300000 long_line)
  file(WRITE "${WORK_DIR}/input.txt" "${long_line}\n大学\n")
  run_morvik(ARGS cut --no-hmm --dict "${DICT}" INPUT "${WORK_DIR}/input.txt")
  expect_status(0)
  string(REPEAT "北京 / " 299999 expected)
  if(NOT OUT STREQUAL "${expected}北京\n大学\n")
    fail("expected 300000 times 北京 on the first line and 大学 on the second")
  endif()

elseif(CASE STREQUAL "cut_all")
  # Every dictionary word, overlapping, in the order of where it starts.
  run_morvik(ARGS cut --all --dict "${DICT}" 我来到北京清华大学 清华大学)
  expect_status(0)
  expect_stdout("我 / 来到 / 北京 / 清华 / 清华大学 / 华大 / 大学\n清华 / 清华大学 / 华大 / 大学\n")

elseif(CASE STREQUAL "default_dictionary_from_environment")
  # Without --dict, MORVIK_DICT names the dictionary.
  run_morvik(ARGS cut --no-hmm 北京大学 ENV "MORVIK_DICT=${DICT}")
  expect_status(0)
  expect_stdout("北京 / 大学\n")

elseif(CASE STREQUAL "missing_dictionary")
  set(absent "${WORK_DIR}/absent.txt")
  run_morvik(ARGS cut --dict "${absent}" 北京)
  expect_status(2)
  expect_stdout("")
  expect_stderr_matches("morvik: cannot load dictionary [^\n]*absent\\.txt")
  run_morvik(ARGS cut 北京 ENV "MORVIK_DICT=${absent}")
  expect_status(2)
  expect_stderr_matches("morvik: cannot load dictionary [^\n]*absent\\.txt")

elseif(CASE STREQUAL "bad_command_line")
  # arguments | message expected on stderr; all end with status 64 and the
  # usage on stderr.
  set(cases
    "cut|--bogus|北京=unknown option --bogus"
    "cut|--dict=x|--all=yes=option --all takes no value"
    "cut|北京|--dict=option --dict needs a value"
    "frobnicate=unknown command frobnicate"
    "=no command given")
  foreach(entry IN LISTS cases)
    string(FIND "${entry}" "=" split REVERSE)
    string(SUBSTRING "${entry}" 0 ${split} args)
    math(EXPR message_start "${split} + 1")
    string(SUBSTRING "${entry}" ${message_start} -1 message)
    string(REPLACE "|" ";" args "${args}")
    run_morvik(ARGS ${args})
    expect_status(64)
    expect_stdout("")
    expect_stderr_matches("morvik: ${message}")
    expect_stderr_matches("usage: morvik")
  endforeach()

elseif(CASE STREQUAL "help")
  run_morvik(ARGS --help)
  expect_status(0)
  expect_stdout_matches("usage: morvik <command>.*\n  cut ")
  run_morvik(ARGS cut --help)
  expect_status(0)
  expect_stdout_matches("usage: morvik cut .*--no-hmm.*--all.*--dict FILE")
  run_morvik(ARGS --version)
  expect_status(0)
  expect_stdout_matches("^morvik [0-9]+\\.[0-9]+")

else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
