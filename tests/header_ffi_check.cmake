# Checks that the declarations of interface/morvik.h that FFI front ends read
# (between the MORVIK-FFI-BEGIN and MORVIK-FFI-END markers) are plain C that
# needs no preprocessor, and that the whole header compiles as C99 and C++.
#
#   cmake -DHEADER=<morvik.h> -DC_COMPILER=<cc> -DCXX_COMPILER=<c++>
#         -DWORK_DIR=<scratch dir> -P header_ffi_check.cmake
cmake_minimum_required(VERSION 3.20)

foreach(var HEADER C_COMPILER CXX_COMPILER WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

set(failures "")
macro(fail text)
  string(APPEND failures "  ${text}\n")
endmacro()

file(READ "${HEADER}" header)
string(FIND "${header}" "/* MORVIK-FFI-BEGIN */" begin_at)
string(FIND "${header}" "/* MORVIK-FFI-END */" end_at)
if(begin_at EQUAL -1 OR end_at EQUAL -1 OR end_at LESS begin_at)
  message(FATAL_ERROR "${HEADER}: the FFI markers are missing or out of order")
endif()
string(LENGTH "/* MORVIK-FFI-BEGIN */" marker_len)
math(EXPR block_start "${begin_at} + ${marker_len}")
math(EXPR block_len "${end_at} - ${block_start}")
string(SUBSTRING "${header}" ${block_start} ${block_len} block)

# 1. No preprocessor line, not even inside the block's first or last line.
if("\n${block}" MATCHES "\n[ \t]*#")
  fail("a line of the block starts with '#'")
endif()

# 2. Identifiers, comments removed. Macro-style names, types other than the
#    fixed-width ones listed and the macros of stdbool.h and stddef.h are
#    refused; bool is the one macro FFI front ends know as a type.
string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " code "${block}")
string(REGEX REPLACE "//[^\n]*" " " code "${code}")
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" identifiers "${code}")
list(REMOVE_DUPLICATES identifiers)
set(allowed_types uint64_t int64_t int32_t uint8_t)
set(refused true false NULL size_t ssize_t ptrdiff_t wchar_t offsetof
    __bool_true_false_are_defined _Bool)
foreach(id IN LISTS identifiers)
  if(id IN_LIST refused)
    fail("'${id}' is used")
  elseif(id MATCHES "^_" OR id MATCHES "^[A-Z][A-Z0-9_]+$")
    fail("'${id}' looks like a macro or a reserved name")
  elseif(id MATCHES "_t$" AND NOT id IN_LIST allowed_types)
    fail("type '${id}' is not one of ${allowed_types}")
  endif()
endforeach()

file(MAKE_DIRECTORY "${WORK_DIR}")
set(std_includes "#include <stdint.h>\n#include <stdbool.h>\n")
set(strict_c -std=c99 -Wall -Wextra -pedantic -Werror)

# 3. The block compiles as C on its own, given only stdint.h and stdbool.h.
file(WRITE "${WORK_DIR}/ffi_block.c" "${std_includes}${block}")
execute_process(
  COMMAND "${C_COMPILER}" -fsyntax-only ${strict_c} "${WORK_DIR}/ffi_block.c"
  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("the block alone does not compile as C99:\n${out}${err}")
endif()

# 4. Preprocessing changes nothing in the block but bool: proof that it uses
#    no macro of the standard headers either.
file(WRITE "${WORK_DIR}/ffi_block_bare.c" "${block}")
file(WRITE "${WORK_DIR}/ffi_block_included.c"
     "${std_includes}morvik_ffi_block_starts_here\n${block}")
execute_process(
  COMMAND "${C_COMPILER}" -E -P -std=c99 "${WORK_DIR}/ffi_block_bare.c"
  RESULT_VARIABLE rc_bare OUTPUT_VARIABLE bare ERROR_VARIABLE err_bare)
execute_process(
  COMMAND "${C_COMPILER}" -E -P -std=c99 "${WORK_DIR}/ffi_block_included.c"
  RESULT_VARIABLE rc_included OUTPUT_VARIABLE included ERROR_VARIABLE err_included)
if(NOT rc_bare EQUAL 0 OR NOT rc_included EQUAL 0)
  fail("preprocessing the block failed:\n${err_bare}${err_included}")
else()
  string(FIND "${included}" "morvik_ffi_block_starts_here" sentinel_at)
  string(LENGTH "morvik_ffi_block_starts_here" sentinel_len)
  math(EXPR after_sentinel "${sentinel_at} + ${sentinel_len}")
  string(SUBSTRING "${included}" ${after_sentinel} -1 included)
  string(REGEX REPLACE "_Bool" "bool" included "${included}")
  string(REGEX REPLACE "[ \t\r\n]+" " " included "${included}")
  string(REGEX REPLACE "[ \t\r\n]+" " " bare "${bare}")
  string(STRIP "${included}" included)
  string(STRIP "${bare}" bare)
  if(NOT included STREQUAL bare)
    fail("the standard headers' macros change the block:\n    ${bare}\n  became\n    ${included}")
  endif()
endif()

# 5. The whole header compiles as C99 and as C++.
get_filename_component(header_dir "${HEADER}" DIRECTORY)
get_filename_component(header_name "${HEADER}" NAME)
file(WRITE "${WORK_DIR}/whole_header.c" "#include \"${header_name}\"\n")
file(WRITE "${WORK_DIR}/whole_header.cpp"
     "#include \"${header_name}\"\n"
     "static_assert(sizeof(CMorvikStr) == 24, \"CMorvikStr layout\");\n"
     "static_assert(sizeof(CMorvikWords) == 16, \"CMorvikWords layout\");\n")
execute_process(
  COMMAND "${C_COMPILER}" -fsyntax-only ${strict_c} -I "${header_dir}" "${WORK_DIR}/whole_header.c"
  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("the header does not compile as C99:\n${out}${err}")
endif()
execute_process(
  COMMAND "${CXX_COMPILER}" -fsyntax-only -std=c++11 -Wall -Wextra -pedantic -Werror
          -I "${header_dir}" "${WORK_DIR}/whole_header.cpp"
  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("the header does not compile as C++:\n${out}${err}")
endif()

if(failures)
  message(FATAL_ERROR "${HEADER} is not FFI-clean:\n${failures}")
endif()
message(STATUS "${HEADER}: FFI block is plain C; header compiles as C99 and C++")
