# Checks that a built morvik_php exports exactly the morvik_ functions that
# the FFI block of interface/morvik.h declares, and nothing else.
#
#   cmake -DHEADER=<morvik.h> -DLIBRARY=<library file> -DFORMAT=pe|elf|macho
#         -DTOOL=<objdump for pe, nm for elf and macho> [-DARCH=x86_64|arm64]
#         -P export_table_check.cmake
#
# ARCH picks the slice of a universal Mach-O file (LLVM's nm, --arch). When
# SKIP_ABSENT is set, an absent LIBRARY is reported as skipped (a ctest
# SKIP_REGULAR_EXPRESSION of "^skipped: ") rather than as a failure.
#
# The expected names come from the header itself, so that the check follows
# the header as exports are added. Their number must also equal the number of
# function declarations in the block: a declaration the name pattern missed
# (say one not named morvik_...) fails the check instead of being ignored.
cmake_minimum_required(VERSION 3.20)

foreach(var HEADER LIBRARY FORMAT TOOL)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
if(NOT EXISTS "${LIBRARY}")
  if(SKIP_ABSENT)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "skipped: ${LIBRARY} is absent (${SKIP_ABSENT})")
    return()
  endif()
  message(FATAL_ERROR "${LIBRARY} does not exist")
endif()

# ---- The declarations of the FFI block ----
file(READ "${HEADER}" header)
string(FIND "${header}" "/* MORVIK-FFI-BEGIN */" begin_at)
string(FIND "${header}" "/* MORVIK-FFI-END */" end_at)
if(begin_at EQUAL -1 OR end_at EQUAL -1 OR end_at LESS begin_at)
  message(FATAL_ERROR "${HEADER}: the FFI markers are missing or out of order")
endif()
math(EXPR block_len "${end_at} - ${begin_at}")
string(SUBSTRING "${header}" ${begin_at} ${block_len} block)
string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " block "${block}")
string(REGEX REPLACE "//[^\n]*" " " block "${block}")
# A CMake list splits at ';', the C statement end, so the block is read as a
# list of statements. Struct bodies go first so that a struct is one
# statement, and square brackets, which would hold a list item together,
# become parentheses.
string(REGEX REPLACE "{[^}]*}" " " block "${block}")
string(REPLACE "[" "(" block "${block}")
string(REPLACE "]" ")" statements "${block}")

set(declared "")
set(function_declarations 0)
foreach(statement IN LISTS statements)
  string(STRIP "${statement}" statement)
  if(statement STREQUAL "" OR statement MATCHES "^typedef[ \t\n]")
    continue()
  endif()
  if(statement MATCHES "\\(")
    math(EXPR function_declarations "${function_declarations} + 1")
    # The declarator name is the identifier right before the parameter list.
    if(statement MATCHES "(morvik_[A-Za-z0-9_]+)[ \t\n]*\\([^()]*\\)[ \t\n]*$")
      list(APPEND declared "${CMAKE_MATCH_1}")
    endif()
  endif()
endforeach()
list(LENGTH declared declared_count)
set(unique_declared ${declared})
list(REMOVE_DUPLICATES unique_declared)
list(LENGTH unique_declared unique_count)
if(declared_count EQUAL 0)
  message(FATAL_ERROR "${HEADER}: no morvik_ function declarations found in the FFI block")
endif()
if(NOT declared_count EQUAL function_declarations)
  message(FATAL_ERROR "${HEADER}: ${function_declarations} function declarations in the FFI "
                      "block, but only ${declared_count} of them are morvik_ functions: ${declared}")
endif()
if(NOT unique_count EQUAL declared_count)
  message(FATAL_ERROR "${HEADER}: a function is declared twice: ${declared}")
endif()

# ---- The exports of the library ----
set(exported "")
if(FORMAT STREQUAL "pe")
  execute_process(COMMAND "${TOOL}" -p "${LIBRARY}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE dump ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TOOL} -p ${LIBRARY} failed (${rc}): ${err}")
  endif()
  # The name table of the export directory: "\t[   3] name" lines after
  # "[Ordinal/Name Pointer] Table", up to the next blank line.
  string(FIND "${dump}" "[Ordinal/Name Pointer] Table" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${LIBRARY} has no export name table")
  endif()
  string(SUBSTRING "${dump}" ${at} -1 dump)
  string(REPLACE ";" "," dump "${dump}")
  string(REPLACE "\n" ";" lines "${dump}")
  list(POP_FRONT lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*$")
      break()
    endif()
    if(line MATCHES "^[ \t]*\\[ *[0-9]+\\] +([^ \t]+)")
      list(APPEND exported "${CMAKE_MATCH_1}")
    else()
      message(FATAL_ERROR "unexpected line in the export name table: '${line}'")
    endif()
  endforeach()
elseif(FORMAT STREQUAL "elf" OR FORMAT STREQUAL "macho")
  if(FORMAT STREQUAL "elf")
    set(nm_args -D --defined-only)
  else()
    set(nm_args -g -U)
    if(DEFINED ARCH AND NOT ARCH STREQUAL "")
      list(APPEND nm_args --arch=${ARCH})
    endif()
  endif()
  execute_process(COMMAND "${TOOL}" ${nm_args} "${LIBRARY}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE dump ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TOOL} ${nm_args} ${LIBRARY} failed (${rc}): ${err}")
  endif()
  string(REPLACE ";" "," dump "${dump}")
  string(REPLACE "\n" ";" lines "${dump}")
  foreach(line IN LISTS lines)
    # "address type name"; nm prints no address for absolute version nodes.
    if(line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) +([^ \t]+)$")
      set(name "${CMAKE_MATCH_2}")
      if(FORMAT STREQUAL "macho")
        string(REGEX REPLACE "^_" "" name "${name}")
      endif()
      list(APPEND exported "${name}")
    elseif(NOT line STREQUAL "")
      message(FATAL_ERROR "unexpected line from nm: '${line}'")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "FORMAT must be pe, elf or macho, not '${FORMAT}'")
endif()

# ---- Comparison ----
set(missing ${unique_declared})
if(exported)
  list(REMOVE_ITEM missing ${exported})
endif()
set(extra ${exported})
list(REMOVE_ITEM extra ${unique_declared})
list(LENGTH exported exported_count)
if(missing OR extra OR NOT exported_count EQUAL declared_count)
  string(REPLACE ";" " " missing "${missing}")
  string(REPLACE ";" " " extra "${extra}")
  message(FATAL_ERROR
    "${LIBRARY}: the exports differ from the ${declared_count} functions of ${HEADER}\n"
    "  declared but not exported: ${missing}\n"
    "  exported but not declared: ${extra}\n"
    "  ${exported_count} exports")
endif()
message(STATUS "${LIBRARY}: exactly the ${declared_count} morvik_ functions of the header are exported")
