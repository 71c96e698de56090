# Writes a C++ source that defines morvik::keywords::builtin_idf_text() as
# the bytes of a text file. Run as a script:
#   cmake -DINPUT=data/idf.txt -DOUTPUT=builtin_idf.cpp -P builtin_idf.cmake
# The text goes into raw string literals of about 64 KiB each, cut at line
# ends so that no UTF-8 character is split between two literals; adjacent
# literals join into one array, so the text is one contiguous block.
cmake_minimum_required(VERSION 3.20)

if(NOT DEFINED INPUT OR NOT DEFINED OUTPUT)
  message(FATAL_ERROR "builtin_idf.cmake: INPUT and OUTPUT must be set")
endif()

file(READ "${INPUT}" text)
string(FIND "${text}" ")idf\"" delimiter_at)
if(NOT delimiter_at EQUAL -1)
  message(FATAL_ERROR "builtin_idf.cmake: ${INPUT} holds the literal delimiter )idf\"")
endif()
string(FIND "${text}" "\r" carriage_return_at)
if(NOT carriage_return_at EQUAL -1)
  # A raw literal would keep it, but compilers may turn CR LF in a source
  # into LF; the table has none, so refuse rather than risk a difference.
  message(FATAL_ERROR "builtin_idf.cmake: ${INPUT} holds a carriage return")
endif()

set(chunk_size 65536)
string(LENGTH "${text}" remaining)
set(body "")
while(remaining GREATER 0)
  if(remaining GREATER chunk_size)
    string(SUBSTRING "${text}" 0 ${chunk_size} chunk)
    string(FIND "${chunk}" "\n" last_newline REVERSE)
    if(last_newline EQUAL -1)
      message(FATAL_ERROR "builtin_idf.cmake: a line of ${INPUT} is longer than ${chunk_size} bytes")
    endif()
    math(EXPR take "${last_newline} + 1")
    string(SUBSTRING "${chunk}" 0 ${take} chunk)
  else()
    set(chunk "${text}")
    set(take ${remaining})
  endif()
  string(APPEND body "R\"idf(${chunk})idf\"\n")
  string(SUBSTRING "${text}" ${take} -1 text)
  math(EXPR remaining "${remaining} - ${take}")
endwhile()
if(body STREQUAL "")
  set(body "\"\"\n")
endif()

file(WRITE "${OUTPUT}"
"// Generated from ${INPUT} by builtin_idf.cmake; do not edit.
#include \"engine/keywords/builtin_idf.hpp\"

namespace morvik::keywords {

namespace {

constexpr char kText[] =
${body};

}  // namespace

std::string_view builtin_idf_text() { return {kText, sizeof kText - 1}; }

}  // namespace morvik::keywords
")
