# Runs one end-to-end case of the morvik tool:
#   cmake -DMORVIK=<tool> -DCASE=<name> -DWORK_DIR=<scratch dir> [-DLAUNCHER=<program>]
#         -P cli_cases.cmake
# LAUNCHER, when set, is put before the tool in every command: the emulator
# that runs a cross-built tool.
# Every case uses the small dictionary written below, so the expected words
# do not depend on the shipped dictionary.

foreach(required MORVIK CASE WORK_DIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "cli_cases.cmake needs -D${required}=...")
  endif()
endforeach()

set(launcher_words "")
set(launcher_sh "")
if(LAUNCHER)
  set(launcher_words "${LAUNCHER}")
  set(launcher_sh "'${LAUNCHER}' ")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(DICT "${WORK_DIR}/dict.txt")
file(WRITE "${DICT}" "我 100\n来到 50\n北京 80\n清华 30\n华大 10\n大学 60\n清华大学 40\n")

# run_morvik(ARGS <arg>... [INPUT <file>] [OUTPUT <file>] [DIR <dir>]
#            [ENV <NAME=VALUE|--unset=NAME>...])
# runs the tool (in DIR if given) with MORVIK_DICT unset unless ENV sets it,
# and leaves RC, OUT and ERR in the caller's scope (OUT is empty with OUTPUT).
function(run_morvik)
  cmake_parse_arguments(RUN "" "INPUT;OUTPUT;DIR" "ARGS;ENV" ${ARGN})
  set(dir_option)
  if(RUN_DIR)
    set(dir_option WORKING_DIRECTORY "${RUN_DIR}")
  endif()
  set(input_option)
  if(RUN_INPUT)
    set(input_option INPUT_FILE "${RUN_INPUT}")
  endif()
  set(output_option OUTPUT_VARIABLE out)
  if(RUN_OUTPUT)
    set(output_option OUTPUT_FILE "${RUN_OUTPUT}")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=MORVIK_DICT ${RUN_ENV} ${launcher_words} "${MORVIK}" ${RUN_ARGS}
    ${input_option} ${dir_option}
    RESULT_VARIABLE rc ${output_option} ERROR_VARIABLE err)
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
  run_morvik(ARGS cut --text --no-hmm --dict "${DICT}" 我来到北京清华大学 北京大学)
  expect_status(0)
  expect_stdout("我 / 来到 / 北京 / 清华大学\n北京 / 大学\n")
  run_morvik(ARGS cut --text 我来到北京清华大学 --dict "${DICT}")
  expect_status(0)
  expect_stdout("我 / 来到 / 北京 / 清华大学\n")
  # After "--" a text that looks like an option is still text.
  run_morvik(ARGS cut --text --dict "${DICT}" -- --all)
  expect_status(0)
  expect_stdout_matches("^-")

elseif(CASE STREQUAL "file_operands")
  # Operands are files read one after another, "-" is standard input; a
  # file's last line ends with the file even without a line end.
  file(WRITE "${WORK_DIR}/a.txt" "我来到北京\r\n清华大学")
  file(WRITE "${WORK_DIR}/b.txt" "北京大学\n")
  file(WRITE "${WORK_DIR}/stdin.txt" "大学\n")
  run_morvik(ARGS cut --dict "${DICT}" "${WORK_DIR}/a.txt" - "${WORK_DIR}/b.txt" INPUT "${WORK_DIR}/stdin.txt")
  expect_status(0)
  expect_stdout("我 / 来到 / 北京\n清华大学\n大学\n北京 / 大学\n")
  foreach(jobs IN ITEMS 1 3)
    run_morvik(ARGS tokenize --jobs ${jobs} --dict "${DICT}" "${WORK_DIR}/b.txt" "${WORK_DIR}/a.txt")
    expect_status(0)
    expect_stdout("北京[0,2) / 大学[2,4)\n我[0,1) / 来到[1,3) / 北京[3,5)\n清华大学[0,4)\n")
  endforeach()
  # With --text, "-" and a file's name are text.
  run_morvik(ARGS cut --text --dict "${DICT}" - "${WORK_DIR}/absent.txt")
  expect_status(0)
  expect_stdout_matches("^-\n.*absent / \\. / txt\n$")
  # A missing file or a directory is named with the cause, before anything
  # is written, for every command that reads files.
  # file | cause
  set(cases "absent.txt|no such file" ".|is a directory")
  foreach(command IN ITEMS cut tokenize tag keywords "keywords;--per-line")
    foreach(entry IN LISTS cases)
      string(REPLACE "|" ";" entry "${entry}")
      list(GET entry 0 name)
      list(GET entry 1 cause)
      run_morvik(ARGS ${command} --dict "${DICT}" "${WORK_DIR}/b.txt" "${WORK_DIR}/${name}")
      expect_status(2)
      expect_stdout("")
      expect_stderr_matches("^morvik: cannot read input file [^\n]*${name}: ${cause}\n$")
    endforeach()
  endforeach()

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
  run_morvik(ARGS cut --text --all --dict "${DICT}" 我来到北京清华大学 清华大学)
  expect_status(0)
  expect_stdout("我 / 来到 / 北京 / 清华 / 清华大学 / 华大 / 大学\n清华 / 清华大学 / 华大 / 大学\n")

elseif(CASE STREQUAL "cut_search")
  # Each word is preceded by the two-character dictionary words inside it
  # (清华, 华大, 大学) and then the three-character ones (none here).
  run_morvik(ARGS cut --text --search --no-hmm --dict "${DICT}" 我来到北京清华大学 大学)
  expect_status(0)
  expect_stdout("我 / 来到 / 北京 / 清华 / 华大 / 大学 / 清华大学\n大学\n")

elseif(CASE STREQUAL "tokenize")
  # Offsets count characters, not bytes; in search mode the pieces of a word
  # come before it.
  run_morvik(ARGS tokenize --text --dict "${DICT}" 我来到北京清华大学 ab北京)
  expect_status(0)
  expect_stdout("我[0,1) / 来到[1,3) / 北京[3,5) / 清华大学[5,9)\nab[0,2) / 北京[2,4)\n")
  file(WRITE "${WORK_DIR}/input.txt" "北京清华大学\r\n\n")
  run_morvik(ARGS tokenize --search --no-hmm --dict "${DICT}" INPUT "${WORK_DIR}/input.txt")
  expect_status(0)
  expect_stdout("北京[0,2) / 清华[2,4) / 华大[3,5) / 大学[4,6) / 清华大学[2,6)\n\n")

elseif(CASE STREQUAL "tag")
  # Tags from the dictionaries (empty for words without one), else m, eng
  # or x.
  file(WRITE "${WORK_DIR}/tags.txt" "天安门 20 ns\n")
  run_morvik(ARGS tag --text --no-hmm --dict "${DICT}" --user-dict "${WORK_DIR}/tags.txt"
             --add 广场:30:n 我来到天安门广场 "2020 iPhone6，")
  expect_status(0)
  expect_stdout("我/ 来到/ 天安门/ns 广场/n\n2020/m  /x iPhone6/eng ，/x\n")

elseif(CASE STREQUAL "fold_width")
  # Full-width forms are cut and tagged as their ASCII ones and shown as
  # written; offsets count the characters as written; keywords come folded.
  set(text "１９９６年ｉｎｔｅｒｎｅｔ清华大学　８０％")
  run_morvik(ARGS cut --text --no-hmm --dict "${DICT}" --fold-width "${text}")
  expect_status(0)
  expect_stdout("１９９６ / 年 / ｉｎｔｅｒｎｅｔ / 清华大学 / 　 / ８０ / ％\n")
  # Folding is the default; --no-fold-width cuts the text as written, as
  # the library's functions do, and so does the full cut.
  run_morvik(ARGS cut --text --no-hmm --dict "${DICT}" "${text}")
  expect_status(0)
  expect_stdout("１９９６ / 年 / ｉｎｔｅｒｎｅｔ / 清华大学 / 　 / ８０ / ％\n")
  run_morvik(ARGS cut --text --no-hmm --dict "${DICT}" --no-fold-width "１９９６")
  expect_status(0)
  expect_stdout("１ / ９ / ９ / ６\n")
  run_morvik(ARGS cut --text --all --dict "${DICT}" "北京１２")
  expect_status(0)
  expect_stdout("北京 / １ / ２\n")
  run_morvik(ARGS tokenize --text --no-hmm --dict "${DICT}" --no-fold-width "ａ１")
  expect_status(0)
  expect_stdout("ａ[0,1) / １[1,2)\n")
  run_morvik(ARGS tag --text --no-hmm --dict "${DICT}" "ｉｎｔｅｒｎｅｔ")
  expect_status(0)
  expect_stdout("ｉｎｔｅｒｎｅｔ/eng\n")
  run_morvik(ARGS tag --text --no-hmm --dict "${DICT}" --no-fold-width "ａ")
  expect_status(0)
  expect_stdout("ａ/x\n")
  run_morvik(ARGS keywords --text --dict "${DICT}" "ｉｎｔｅｒｎｅｔ北京")
  expect_status(0)
  expect_stdout("internet / 北京\n")
  run_morvik(ARGS keywords --text --dict "${DICT}" --no-fold-width "ｉｎｔｅｒｎｅｔ北京")
  expect_status(0)
  expect_stdout("北京\n")
  run_morvik(ARGS cut --text --fold-width --no-fold-width --dict "${DICT}" 北京)
  expect_status(64)
  expect_stderr_matches("--fold-width and --no-fold-width exclude each other")
  run_morvik(ARGS cut --text --no-hmm --search --dict "${DICT}" --fold-width "${text}")
  expect_status(0)
  expect_stdout("１９９６ / 年 / ｉｎｔｅｒｎｅｔ / 清华 / 华大 / 大学 / 清华大学 / 　 / ８０ / ％\n")
  run_morvik(ARGS tokenize --text --no-hmm --dict "${DICT}" --fold-width "${text}")
  expect_status(0)
  expect_stdout("１９９６[0,4) / 年[4,5) / ｉｎｔｅｒｎｅｔ[5,13) / 清华大学[13,17) / 　[17,18) / ８０[18,20) / ％[20,21)\n")
  run_morvik(ARGS tag --text --no-hmm --dict "${DICT}" --fold-width "ｉｎｔｅｒｎｅｔ　２０２０")
  expect_status(0)
  expect_stdout("ｉｎｔｅｒｎｅｔ/eng 　/x ２０２０/m\n")
  run_morvik(ARGS keywords --text --dict "${DICT}" --fold-width "ｉｎｔｅｒｎｅｔ，internet，北京")
  expect_status(0)
  expect_stdout("internet / 北京\n")
  # Ill-formed bytes become U+FFFD, as without the option.
  string(ASCII 255 ff)
  string(ASCII 239 191 189 fffd)  # U+FFFD in UTF-8
  file(WRITE "${WORK_DIR}/ill_formed.txt" "１${ff}２\n")
  run_morvik(ARGS cut --no-hmm --dict "${DICT}" --fold-width INPUT "${WORK_DIR}/ill_formed.txt")
  expect_status(0)
  expect_stdout("１ / ${fffd} / ２\n")
  run_morvik(ARGS cut --text --all --fold-width --dict "${DICT}" 北京)
  expect_status(64)
  expect_stderr_matches("--all and --fold-width exclude each other")

elseif(CASE STREQUAL "fold_width_cases")
  # The folding cases shared with the engine's and the PHP package's tests:
  # the precise cut without the HMM and with it, the words as written.
  set(cases_dir "${CMAKE_CURRENT_LIST_DIR}/../../tests")
  file(STRINGS "${cases_dir}/width_fold_cases.txt" lines ENCODING UTF-8)
  set(cases 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^#" OR line STREQUAL "")
      continue()
    endif()
    string(REPLACE "\t" ";" fields "${line}")
    list(LENGTH fields field_count)
    if(NOT field_count EQUAL 4)
      message(FATAL_ERROR "width_fold_cases.txt: not 4 fields: ${line}")
    endif()
    list(GET fields 0 text)
    list(GET fields 2 words)
    list(GET fields 3 words_hmm)
    run_morvik(ARGS cut --text --no-hmm --dict "${cases_dir}/width_fold_dict.txt" --fold-width "${text}")
    expect_status(0)
    expect_stdout("${words}\n")
    run_morvik(ARGS cut --text --dict "${cases_dir}/width_fold_dict.txt" --fold-width "${text}")
    expect_status(0)
    expect_stdout("${words_hmm}\n")
    math(EXPR cases "${cases} + 1")
  endforeach()
  if(cases EQUAL 0)
    message(FATAL_ERROR "width_fold_cases.txt holds no case")
  endif()

elseif(CASE STREQUAL "suggest")
  # total 370: 北京大学 is cut as 北京 + 大学, 370 * 80/370 * 60/370 = 12.97,
  # so 13; 北京 keeps its 80; an unknown word gets 1.
  run_morvik(ARGS suggest --dict "${DICT}" 北京大学 北京 天安门)
  expect_status(0)
  expect_stdout("北京大学 13\n北京 80\n天安门 1\n")
  file(WRITE "${WORK_DIR}/input.txt" "北京大学\n")
  run_morvik(ARGS suggest --dict "${DICT}" --add 北京大学:500 INPUT "${WORK_DIR}/input.txt")
  expect_status(0)
  expect_stdout("北京大学 500\n")
  # An empty word gives no line a dictionary could read back.
  # (A list drops empty elements, so the empty argument is written out here.)
  execute_process(COMMAND ${launcher_words} "${MORVIK}" suggest --dict "${DICT}" 北京 ""
    RESULT_VARIABLE RC OUTPUT_VARIABLE OUT ERROR_VARIABLE ERR)
  set(LAST_ARGS "suggest 北京 ''")
  expect_status(64)
  expect_stdout("")
  expect_stderr_matches("morvik: the word to suggest a frequency for is empty")
  file(WRITE "${WORK_DIR}/input.txt" "北京\n\n大学\n")
  run_morvik(ARGS suggest --dict "${DICT}" INPUT "${WORK_DIR}/input.txt")
  expect_status(1)
  expect_stdout("北京 80\n")
  expect_stderr_matches("morvik: line 2 of standard input is empty")

elseif(CASE STREQUAL "add_words")
  # --add without a frequency takes the suggested one, which keeps the word
  # whole; later additions replace earlier frequencies.
  run_morvik(ARGS cut --text --no-hmm --dict "${DICT}" --add 北京大学 北京大学)
  expect_status(0)
  expect_stdout("北京大学\n")
  run_morvik(ARGS cut --text --no-hmm --dict "${DICT}" --add 北京大学::n --add 北京大学:1 北京大学)
  expect_status(0)
  expect_stdout("北京 / 大学\n")
  # The tag of the first addition stays; FREQ may be left empty.
  run_morvik(ARGS tag --text --no-hmm --dict "${DICT}" --add 北京大学::nt --add 北京大学:1000:x 北京大学)
  expect_status(0)
  expect_stdout("北京大学/nt\n")

elseif(CASE STREQUAL "user_dictionaries")
  # Loaded in order after the main dictionary, before any --add.
  file(WRITE "${WORK_DIR}/first.txt" "北京大学 1\n")
  file(WRITE "${WORK_DIR}/second.txt" "北京大学 10000\n")
  run_morvik(ARGS cut --text --no-hmm --dict "${DICT}" --user-dict "${WORK_DIR}/first.txt" 北京大学)
  expect_status(0)
  expect_stdout("北京 / 大学\n")
  run_morvik(ARGS cut --text --no-hmm --dict "${DICT}" --user-dict "${WORK_DIR}/first.txt"
             --user-dict "${WORK_DIR}/second.txt" 北京大学)
  expect_status(0)
  expect_stdout("北京大学\n")
  run_morvik(ARGS cut --text --no-hmm --dict "${DICT}" --user-dict "${WORK_DIR}/second.txt"
             --add 北京大学:1 北京大学)
  expect_status(0)
  expect_stdout("北京 / 大学\n")
  # One byte-order mark is skipped at the start of a user dictionary, as of
  # the main one; a second belongs to the first word, so 北京大学 is not
  # a word of this file.
  string(ASCII 239 187 191 mark)
  file(WRITE "${WORK_DIR}/marks.txt" "${mark}${mark}北京大学 10000\n")
  run_morvik(ARGS cut --text --no-hmm --dict "${DICT}" --user-dict "${WORK_DIR}/marks.txt" 北京大学)
  expect_status(0)
  expect_stdout("北京 / 大学\n")
  # A file that cannot be read ends the command (see dictionary_errors).
  run_morvik(ARGS tokenize --text --dict "${DICT}" --user-dict "${WORK_DIR}/absent.txt" 北京)
  expect_status(2)
  expect_stdout("")
  # A compiled one is taken as the main dictionary is.
  run_morvik(ARGS compile "${WORK_DIR}/second.txt" "${WORK_DIR}/second.mvk")
  expect_status(0)
  run_morvik(ARGS cut --text --no-hmm --dict "${DICT}" --user-dict "${WORK_DIR}/second.mvk" 北京大学)
  expect_status(0)
  expect_stdout("北京大学\n")
  # One that does not load ends the command before anything is cut, naming
  # its file and the line of the first bad entry; the lines before it are
  # not applied either. The same holds for the main dictionary, whose fault
  # the library reports first in its own words.
  string(ASCII 255 ff)
  file(WRITE "${WORK_DIR}/bad.txt" "北京大学 10000\n\n天津 x1 ns\n上海 y\n")
  file(WRITE "${WORK_DIR}/bad_utf8.txt" "北京大学 10000\r\n天津${ff} 3\r\n")
  # file | dictionary option | message
  set(cases
    "bad.txt|--user-dict|cannot load user dictionary [^\n]*bad\\.txt \\(from --user-dict\\): line 3: the frequency of 天津 is not a whole number [^\n]*\\(invalid digit found in string\\)"
    "bad_utf8.txt|--user-dict|cannot load user dictionary [^\n]*bad_utf8\\.txt \\(from --user-dict\\): line 2: not valid UTF-8"
    "bad.txt|--dict|加载字典文件失败: InvalidDictEntry[^\n]*\nmorvik: cannot load dictionary [^\n]*bad\\.txt \\(from --dict\\): line 3: the frequency of 天津")
  foreach(entry IN LISTS cases)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 file)
    list(GET entry 1 option)
    list(GET entry 2 message)
    if(option STREQUAL "--dict")
      run_morvik(ARGS cut --text --no-hmm --dict "${WORK_DIR}/${file}" 北京大学)
    else()
      run_morvik(ARGS cut --text --no-hmm --dict "${DICT}" ${option} "${WORK_DIR}/${file}" 北京大学)
    endif()
    expect_status(2)
    expect_stdout("")
    expect_stderr_matches("${message}")
  endforeach()
  # A line far longer than any entry is a damaged or wrong file.
  string(REPEAT "北京" 700000 long_word)
  file(WRITE "${WORK_DIR}/long_line.txt" "大学 5\n${long_word} 3\n")
  run_morvik(ARGS cut --text --dict "${DICT}" --user-dict "${WORK_DIR}/long_line.txt" 北京)
  expect_status(2)
  expect_stderr_matches("cannot load user dictionary [^\n]*long_line\\.txt \\(from --user-dict\\): line 2: longer than 4 MiB")
  # A dictionary path must be UTF-8, as the library takes no other.
  foreach(option IN ITEMS --dict --user-dict)
    run_morvik(ARGS cut --text --dict "${DICT}" ${option} "${WORK_DIR}/${ff}.txt" 北京)
    expect_status(2)
    expect_stdout("")
    expect_stderr_matches("morvik: the (user )?dictionary path is not valid UTF-8 \\(invalid utf-8 sequence of 1 bytes from index")
  endforeach()

elseif(CASE STREQUAL "json")
  # One document per input line; quotes, backslashes and control characters
  # are escaped, ill-formed UTF-8 arrives as U+FFFD.
  string(ASCII 1 soh)
  string(ASCII 255 ff)
  string(ASCII 239 191 189 fffd)  # U+FFFD in UTF-8
  run_morvik(ARGS cut --text --json --dict "${DICT}" "北京\"a\\\t${soh}" 大学)
  expect_status(0)
  string(CONCAT expected
    "{\"words\":[\"北京\",\"\\\"\",\"a\",\"\\\\\",\"\\u0009\",\"\\u0001\"]}\n"
    "{\"words\":[\"大学\"]}\n")
  expect_stdout("${expected}")
  string(REGEX MATCH "^[^\n]*" first_line "${OUT}")
  string(JSON tab GET "${first_line}" words 4)
  if(NOT tab STREQUAL "\t")
    fail("the escaped tab does not parse back")
  endif()

  file(WRITE "${WORK_DIR}/input.txt" "北京${ff}\n")
  run_morvik(ARGS cut --json --search --dict "${DICT}" INPUT "${WORK_DIR}/input.txt")
  expect_status(0)
  expect_stdout("{\"words\":[\"北京\",\"${fffd}\"]}\n")

  run_morvik(ARGS tokenize --text --json --dict "${DICT}" "北京${ff}大学")
  expect_status(0)
  string(CONCAT expected
    "{\"tokens\":[{\"word\":\"北京\",\"start\":0,\"end\":2},"
    "{\"word\":\"${fffd}\",\"start\":2,\"end\":3},"
    "{\"word\":\"大学\",\"start\":3,\"end\":5}]}\n")
  expect_stdout("${expected}")

  file(WRITE "${WORK_DIR}/input.txt" "天安门\n\n")
  run_morvik(ARGS tag --json --dict "${DICT}" --add 天安门:5:ns INPUT "${WORK_DIR}/input.txt")
  expect_status(0)
  expect_stdout("{\"tags\":[{\"word\":\"天安门\",\"tag\":\"ns\"}]}\n{\"tags\":[]}\n")

  run_morvik(ARGS suggest --json --dict "${DICT}" "北京${ff}" 北京)
  expect_status(0)
  expect_stdout("{\"word\":\"北京${fffd}\",\"freq\":1}\n{\"word\":\"北京\",\"freq\":80}\n")

elseif(CASE STREQUAL "keywords")
  # Latin words are missing from the built-in IDF table, so TF-IDF ranks
  # them by their counts; TextRank puts the later of two linked words first.
  run_morvik(ARGS keywords --text --dict "${DICT}" "gamma alpha beta alpha beta alpha" "alpha beta")
  expect_status(0)
  expect_stdout("alpha / beta / gamma\nalpha / beta\n")
  run_morvik(ARGS keywords --text -k 2 --dict "${DICT}" "gamma alpha beta alpha beta alpha")
  expect_status(0)
  expect_stdout("alpha / beta\n")
  run_morvik(ARGS keywords --text --textrank --pos eng --dict "${DICT}" "alpha beta")
  expect_status(0)
  expect_stdout("beta / alpha\n")
  # Tags are compared whole; several lists add up, empty pieces are dropped.
  run_morvik(ARGS keywords --text --dict "${DICT}" --add 天安门:20:ns --pos n,,ns "天安门 alpha alpha")
  expect_status(0)
  expect_stdout("天安门\n")
  run_morvik(ARGS keywords --text --dict "${DICT}" --add 天安门:20:ns --pos n --pos eng "天安门 alpha")
  expect_status(0)
  expect_stdout("alpha\n")
  run_morvik(ARGS keywords --text -k 0 --dict "${DICT}" "alpha beta")
  expect_status(0)
  expect_stdout("\n")
  # Standard input is one document, whatever its line ends.
  file(WRITE "${WORK_DIR}/input.txt" "beta alpha\r\nalpha\r\n")
  run_morvik(ARGS keywords --dict "${DICT}" INPUT "${WORK_DIR}/input.txt")
  expect_status(0)
  expect_stdout("alpha / beta\n")
  run_morvik(ARGS keywords --textrank --json --pos eng --dict "${DICT}" INPUT "${WORK_DIR}/input.txt")
  expect_status(0)
  expect_stdout("{\"keywords\":[\"alpha\",\"beta\"]}\n")
  foreach(bad IN ITEMS x -1 18446744073709551616)
    run_morvik(ARGS keywords --text -k ${bad} --dict "${DICT}" alpha)
    expect_status(64)
    expect_stderr_matches("morvik: -k ${bad}: not a number")
  endforeach()
  # Tags that are not UTF-8 could match nothing.
  string(ASCII 255 ff)
  run_morvik(ARGS keywords --text --pos "n,${ff}" --dict "${DICT}" alpha)
  expect_status(64)
  expect_stdout("")
  expect_stderr_matches("morvik: --pos: the tags are not valid UTF-8")
  # One document has no lines to share out.
  run_morvik(ARGS keywords --text --jobs 2 --dict "${DICT}" alpha)
  expect_status(64)
  expect_stderr_matches("morvik: option --jobs needs --per-line")
  run_morvik(ARGS keywords --help)
  expect_status(0)
  expect_stdout_matches("usage: morvik keywords .*--textrank.*-k, --top-k N.*--pos TAGS.*--json.*--dict FILE")

elseif(CASE STREQUAL "keywords_per_line")
  # Each file is one document; with --per-line each line is, as with --text.
  file(WRITE "${WORK_DIR}/one.txt" "gamma alpha\nbeta alpha\n")
  file(WRITE "${WORK_DIR}/two.txt" "beta")
  run_morvik(ARGS keywords --dict "${DICT}" "${WORK_DIR}/one.txt" "${WORK_DIR}/two.txt")
  expect_status(0)
  expect_stdout("alpha / beta / gamma\nbeta\n")
  run_morvik(ARGS keywords --per-line --dict "${DICT}" "${WORK_DIR}/one.txt" "${WORK_DIR}/two.txt")
  expect_status(0)
  expect_stdout("alpha / gamma\nalpha / beta\nbeta\n")
  run_morvik(ARGS keywords --per-line --json --textrank --pos eng --dict "${DICT}" INPUT "${WORK_DIR}/one.txt")
  expect_status(0)
  expect_stdout("{\"keywords\":[\"alpha\",\"gamma\"]}\n{\"keywords\":[\"alpha\",\"beta\"]}\n")
  # Several threads give what one gives, in input order, over many batches
  # and empty lines.
  set(lines "")
  foreach(i RANGE 1 3000)
    math(EXPR kind "${i} % 4")
    if(kind EQUAL 0)
      string(APPEND lines "\n")
    else()
      string(REPEAT "alpha${i} " ${kind} repeated)
      string(APPEND lines "${repeated}beta${kind} 北京大学\n")
    endif()
  endforeach()
  file(WRITE "${WORK_DIR}/many.txt" "${lines}")
  foreach(method IN ITEMS "--json" "--textrank")
    run_morvik(ARGS keywords --per-line ${method} --dict "${DICT}" INPUT "${WORK_DIR}/many.txt")
    expect_status(0)
    set(one_thread "${OUT}")
    string(REGEX MATCHALL "\n" line_ends "${OUT}")
    list(LENGTH line_ends count)
    if(NOT count EQUAL 3000)
      fail("expected 3000 lines, one per input line")
    endif()
    run_morvik(ARGS keywords --per-line -j 3 ${method} --dict "${DICT}" INPUT "${WORK_DIR}/many.txt")
    expect_status(0)
    if(NOT OUT STREQUAL one_thread)
      fail("differs from the output of one thread")
    endif()
  endforeach()

elseif(CASE STREQUAL "default_dictionary_from_environment")
  # Without --dict, MORVIK_DICT names the dictionary.
  run_morvik(ARGS cut --text --no-hmm 北京大学 ENV "MORVIK_DICT=${DICT}")
  expect_status(0)
  expect_stdout("北京 / 大学\n")

elseif(CASE STREQUAL "compiled_default_dictionary")
  # A compiled dictionary is taken wherever a text one is (--dict,
  # MORVIK_DICT), and beside the tool it is preferred to dict.txt, unless it
  # is of another format version: then the text serves, with a warning.
  # Kept out of the directory above the copied tool, where it would be
  # found as the dictionary of a build tree.
  set(compiled "${WORK_DIR}/elsewhere/dict.mvk")
  file(MAKE_DIRECTORY "${WORK_DIR}/elsewhere")
  run_morvik(ARGS compile "${DICT}" "${compiled}")
  expect_status(0)
  run_morvik(ARGS compile --check "${compiled}")
  expect_status(0)
  expect_stdout("format version 2\nmade from dict.txt (74 bytes, 7 words)\n7 words\n")
  # One byte of the source's name (the first after the 152-byte header)
  # changed: the file still reads, but not as written.
  execute_process(COMMAND sh -c "head -c 152 '${compiled}'; printf 'D'; tail -c +154 '${compiled}'"
                  OUTPUT_FILE "${WORK_DIR}/damaged.mvk")
  run_morvik(ARGS compile --check "${WORK_DIR}/damaged.mvk")
  expect_status(2)
  expect_stdout("format version 2\n")
  expect_stderr_matches("damaged\\.mvk: compiled dictionary: the checksum is [0-9a-f]+ where the bytes give [0-9a-f]+: the file is damaged")
  run_morvik(ARGS cut --text --no-hmm --dict "${compiled}" 北京大学)
  expect_stdout("北京 / 大学\n")
  run_morvik(ARGS cut --text --no-hmm 北京大学 ENV "MORVIK_DICT=${compiled}")
  expect_stdout("北京 / 大学\n")

  # The tool copied to a directory of its own, with a text dictionary that
  # cuts differently from the compiled one beside it.
  set(bin "${WORK_DIR}/bin")
  file(MAKE_DIRECTORY "${bin}")
  get_filename_component(tool_name "${MORVIK}" NAME)
  file(COPY "${MORVIK}" DESTINATION "${bin}")
  file(WRITE "${bin}/dict.txt" "北京大学 1000\n")
  file(COPY "${compiled}" DESTINATION "${bin}")
  set(MORVIK "${bin}/${tool_name}")
  run_morvik(ARGS cut --text --no-hmm 北京大学)
  expect_status(0)
  expect_stdout("北京 / 大学\n")
  if(NOT ERR STREQUAL "")
    fail("expected nothing on stderr")
  endif()

  # The format version (bytes 8 to 11) made 99.
  execute_process(COMMAND sh -c "head -c 8 dict.mvk; printf '\\143\\000\\000\\000'; tail -c +13 dict.mvk"
                  WORKING_DIRECTORY "${bin}" OUTPUT_FILE "${bin}/other.mvk")
  file(RENAME "${bin}/other.mvk" "${bin}/dict.mvk")
  run_morvik(ARGS cut --text --no-hmm 北京大学)
  expect_status(0)
  expect_stdout("北京大学\n")
  expect_stderr_matches("morvik: warning: skipping [^\n]*dict\\.mvk: compiled dictionary of format version 99, this morvik reads version 2 \\(recompile it with morvik compile\\); using the text dictionary")

elseif(CASE STREQUAL "dictionary_errors")
  # A dictionary that does not load gives two lines: the library's own, then
  # the tool's, with where the path came from, the cause and a next step
  # where there is one.
  set(absent "${WORK_DIR}/absent.txt")
  file(WRITE "${WORK_DIR}/bad.txt" "北京 x1\n")
  # Not named dict.mvk here, above the copied tool below, where it would be
  # found as the dictionary of a build tree.
  run_morvik(ARGS compile "${DICT}" "${WORK_DIR}/good.mvk")
  expect_status(0)
  # The format version (bytes 8 to 11) made 99.
  execute_process(COMMAND sh -c "head -c 8 good.mvk; printf '\\143\\000\\000\\000'; tail -c +13 good.mvk"
                  WORKING_DIRECTORY "${WORK_DIR}" OUTPUT_FILE "${WORK_DIR}/other.mvk")
  set(remake "run `morvik compile` on its text to remake it")
  # option | file | environment | the tool's line after "morvik: cannot load "
  # | the next step after "; " (- for none)
  set(cases
    "--dict|absent.txt|-|dictionary absent.txt (from --dict): no such file|-"
    "--dict|.|-|dictionary . (from --dict): is a directory|-"
    "--dict|bad.txt|-|dictionary bad.txt (from --dict): line 1: the frequency of 北京 is not a whole number|-"
    "--dict|other.mvk|-|dictionary other.mvk (from --dict): a compiled dictionary of format version 99, this morvik reads version 2|${remake}"
    "-|-|MORVIK_DICT=absent.txt|dictionary absent.txt (from MORVIK_DICT): no such file|check MORVIK_DICT"
    "--user-dict|absent.txt|-|user dictionary absent.txt (from --user-dict): no such file|-"
    "--user-dict|.|-|user dictionary . (from --user-dict): is a directory|-"
    "--user-dict|bad.txt|-|user dictionary bad.txt (from --user-dict): line 1: the frequency of 北京 is not a whole number|-")
  foreach(entry IN LISTS cases)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 option)
    list(GET entry 1 file)
    list(GET entry 2 environment)
    list(GET entry 3 message)
    list(GET entry 4 step)
    if(NOT step STREQUAL "-")
      string(APPEND message "; ${step}")
    endif()
    set(args cut --text)
    if(option STREQUAL "--user-dict")
      list(APPEND args --dict "${DICT}")
    endif()
    if(NOT option STREQUAL "-")
      list(APPEND args ${option} "${file}")
    endif()
    set(env_args)
    if(NOT environment STREQUAL "-")
      set(env_args ENV "${environment}")
    endif()
    # From the work directory, so that the names are short and literal.
    run_morvik(ARGS ${args} 北京 DIR "${WORK_DIR}" ${env_args})
    expect_status(2)
    expect_stdout("")
    string(FIND "${ERR}" "\nmorvik: cannot load ${message}" at)
    if(at EQUAL -1)
      fail("expected the tool's line: morvik: cannot load ${message}")
    endif()
    # The library's line, then the tool's: two lines in all.
    if(NOT ERR MATCHES "^[^\n]+: [^\n]+\nmorvik: [^\n]+\n$")
      fail("expected two lines on stderr, the library's and the tool's")
    endif()
  endforeach()

  # A default dictionary beside the tool that does not load.
  set(bin "${WORK_DIR}/bin")
  file(MAKE_DIRECTORY "${bin}")
  get_filename_component(tool_name "${MORVIK}" NAME)
  file(COPY "${MORVIK}" DESTINATION "${bin}")
  file(WRITE "${bin}/dict.txt" "北京 x1\n")
  set(MORVIK "${bin}/${tool_name}")
  run_morvik(ARGS cut --text 北京)
  expect_status(2)
  expect_stderr_matches("^加载字典文件失败: [^\n]+\nmorvik: cannot load dictionary [^\n]*dict\\.txt \\(the default dictionary\\): line 1: the frequency of 北京 [^\n]+\n$")

elseif(CASE STREQUAL "bad_command_line")
  # arguments | message expected on stderr; all end with status 64 and the
  # usage on stderr.
  set(cases
    "cut|--bogus|北京=unknown option --bogus"
    "cut|--dict=x|--all=yes=option --all takes no value"
    "cut|北京|--dict=option --dict needs a value"
    "cut|--search|--all|北京=options --all and --search exclude each other"
    "cut|--add|:5|北京=--add :5: the word is empty"
    "tag|--add|北京:x|北京=--add 北京:x: the frequency x is not a number from 0 to 9223372036854775807"
    "tokenize|--add=北京:-1|北京=--add 北京:-1: the frequency -1 is not a number"
    "suggest|--add|北京:9223372036854775808=--add 北京:9223372036854775808: the frequency 9223372036854775808 is not a number"
    "tokenize|--all=unknown option --all"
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

elseif(CASE STREQUAL "write_errors")
  # A full disk is reported once and stops the command, however much input
  # is left.
  string(REPEAT "北京大学\n" 100000 many_lines)
  file(WRITE "${WORK_DIR}/input.txt" "${many_lines}")
  if(EXISTS /dev/full)
    foreach(jobs IN ITEMS 1 3)
      run_morvik(ARGS cut --jobs ${jobs} --dict "${DICT}" INPUT "${WORK_DIR}/input.txt" OUTPUT /dev/full)
      expect_status(1)
      if(NOT ERR STREQUAL "morvik: cannot write standard output: No space left on device\n")
        fail("expected one write error on stderr")
      endif()
    endforeach()
    # The help and the version fail as the commands do.
    foreach(args IN ITEMS "--help" "cut;--help" "help;keywords" "--version")
      run_morvik(ARGS ${args} OUTPUT /dev/full)
      expect_status(1)
      expect_stderr_matches("^morvik: cannot write standard output: No space left on device\n$")
    endforeach()
  endif()
  find_program(SHELL_PROGRAM sh)
  find_program(TIMEOUT_PROGRAM timeout)
  # Endless input: only stopping at the first failed write ends the command
  # before the watchdog does (status 124).
  if(SHELL_PROGRAM AND TIMEOUT_PROGRAM AND EXISTS /dev/full AND NOT WIN32)
    foreach(jobs IN ITEMS 1 3)
      execute_process(
        COMMAND "${SHELL_PROGRAM}" -c "yes 北京大学 | \"$0\" 60 ${launcher_sh}\"$1\" cut --jobs ${jobs} --dict \"$2\" >/dev/full"
          "${TIMEOUT_PROGRAM}" "${MORVIK}" "${DICT}"
        RESULT_VARIABLE RC ERROR_VARIABLE ERR)
      set(LAST_ARGS "cut --jobs ${jobs} < endless input > /dev/full")
      expect_status(1)
      expect_stderr_matches("^morvik: cannot write standard output: No space left on device\n$")
    endforeach()
  endif()
  # A reader that goes away ends the command quietly, even where the broken
  # pipe signal is ignored.
  if(SHELL_PROGRAM AND NOT WIN32)
    foreach(jobs IN ITEMS 1 3)
      execute_process(
        COMMAND "${SHELL_PROGRAM}" -c "trap '' PIPE; ${launcher_sh}\"$0\" cut --jobs ${jobs} --dict \"$1\" < \"$2\" | head -c 1 >/dev/null"
          "${MORVIK}" "${DICT}" "${WORK_DIR}/input.txt"
        RESULT_VARIABLE RC ERROR_VARIABLE ERR)
      set(LAST_ARGS "cut --jobs ${jobs} | head -c 1")
      expect_status(0)
      if(NOT ERR STREQUAL "")
        fail("expected nothing on stderr")
      endif()
    endforeach()
  endif()

elseif(CASE STREQUAL "jobs")
  # Several threads give exactly what one gives, in input order, for every
  # command that answers line by line; the input spans many batches and
  # holds empty lines, CR LF and a last line without a line end.
  set(lines "")
  foreach(i RANGE 1 3000)
    math(EXPR kind "${i} % 5")
    if(kind EQUAL 0)
      string(APPEND lines "\n")
    elseif(kind EQUAL 1)
      string(APPEND lines "我来到北京清华大学${i}\r\n")
    else()
      string(REPEAT "北京大学 " ${kind} repeated)
      string(APPEND lines "${repeated}${i}ab\n")
    endif()
  endforeach()
  file(WRITE "${WORK_DIR}/input.txt" "${lines}清华")
  foreach(command IN ITEMS "cut" "cut;--search" "cut;--all" "tokenize" "tag;--json")
    run_morvik(ARGS ${command} --dict "${DICT}" INPUT "${WORK_DIR}/input.txt")
    expect_status(0)
    set(one_thread "${OUT}")
    foreach(jobs IN ITEMS 2 7)
      run_morvik(ARGS ${command} -j ${jobs} --dict "${DICT}" INPUT "${WORK_DIR}/input.txt")
      expect_status(0)
      if(NOT OUT STREQUAL one_thread)
        fail("differs from the output of one thread")
      endif()
    endforeach()
  endforeach()
  run_morvik(ARGS cut --text --jobs=4 --dict "${DICT}" 北京大学 清华大学)
  expect_status(0)
  expect_stdout("北京 / 大学\n清华大学\n")
  foreach(bad IN ITEMS 0 x -1 257 4x)
    run_morvik(ARGS cut --text --jobs ${bad} --dict "${DICT}" 北京)
    expect_status(64)
    expect_stderr_matches("morvik: --jobs ${bad}: not a number from 1 to 256")
  endforeach()

elseif(CASE STREQUAL "help")
  run_morvik(ARGS --help)
  expect_status(0)
  expect_stdout_matches("usage: morvik <command>.*\n  cut .*\n  tokenize .*\n  tag .*\n  suggest ")
  # The plain output cannot show a word that is a space or holds " / ".
  expect_stdout_matches("programs should read --json")
  # The search order names the compiled dictionary before the texts, and
  # every exit status is listed.
  expect_stdout_matches("default dictionary is [^\n]*MORVIK_DICT.*dict\\.mvk.*dict\\.txt")
  expect_stdout_matches("Exit status:\n  0 [^\n]*\n  1 [^\n]*\n[^\n]*\n  2 [^\n]*\n[^\n]*\n  64 ")
  # The example of --fold-width in cut's help is what the tool prints with
  # the default dictionary.
  run_morvik(ARGS cut --help)
  if(NOT OUT MATCHES "as written: ([^ \n]+) gives[ \n]([^.]+)\\.")
    fail("expected an example \"as written: TEXT gives WORDS.\"")
  endif()
  set(example "${CMAKE_MATCH_1}")
  string(REPLACE "\n" " " shown "${CMAKE_MATCH_2}")
  if(DEFINED SOURCE_DICT)
    run_morvik(ARGS cut --fold-width --dict "${SOURCE_DICT}" --text "${example}")
    expect_status(0)
    expect_stdout("${shown}\n")
  endif()
  # TextRank ranks function words too without a tag filter: the help gives
  # the usual one.
  run_morvik(ARGS keywords --help)
  expect_stdout_matches("--textrank.*TextRank.*--pos n,ns,vn,v")
  run_morvik(ARGS cut --help)
  expect_status(0)
  expect_stdout_matches("usage: morvik cut .*--no-hmm.*--all.*--search.*--json.*--dict FILE.*--user-dict FILE.*--add WORD")
  foreach(command IN ITEMS tokenize tag suggest)
    run_morvik(ARGS help ${command})
    expect_status(0)
    expect_stdout_matches("usage: morvik ${command} .*--json.*--dict FILE.*--user-dict FILE.*--add WORD")
  endforeach()
  run_morvik(ARGS --version)
  expect_status(0)
  # The version of the project (and of morvik.h), exactly.
  if(NOT OUT STREQUAL "morvik ${VERSION}\n")
    fail("expected stdout to be \"morvik ${VERSION}\", not \"${OUT}\"")
  endif()

else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
