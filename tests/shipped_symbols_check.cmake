# Checks that the shared library holds none of the engine's functions that
# only the tests, the tool and the benchmarks call: the link drops every
# section that no export reaches, and a function kept by accident (a new
# caller in the exports, a lost linker option) shows here. Local symbols
# count too, since a function the exports do not export still ships.
#
#   cmake -DLIBRARY=<library file> -DTOOL=<nm> [-DARCH=x86_64|arm64]
#         [-DSKIP_ABSENT=<why it may be absent>] -P shipped_symbols_check.cmake
#
# The library must keep its symbol table (an ELF library, a PE DLL before
# strip, a Mach-O slice of the build tree). ARCH picks the slice of a Mach-O
# file (LLVM's nm). With SKIP_ABSENT, an absent LIBRARY is reported as
# skipped (a ctest SKIP_REGULAR_EXPRESSION of "^skipped: ").
cmake_minimum_required(VERSION 3.20)

foreach(var LIBRARY TOOL)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
if(NOT EXISTS "${LIBRARY}")
  if(SKIP_ABSENT)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "skipped: ${LIBRARY} is absent (${SKIP_ABSENT})")
    return()
  endif()
  message(FATAL_ERROR "${LIBRARY} is absent")
endif()

set(nm_args -C --defined-only)
if(DEFINED ARCH AND NOT ARCH STREQUAL "")
  list(APPEND nm_args --arch=${ARCH})
endif()
execute_process(COMMAND "${TOOL}" ${nm_args} "${LIBRARY}"
                OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOOL} failed on ${LIBRARY}: ${errors}")
endif()
# A symbol table without the exports' own code says nothing (a stripped
# file, an nm that printed nothing).
if(NOT symbols MATCHES "morvik_cut" OR NOT symbols MATCHES "morvik::Morvik::cut_to")
  message(FATAL_ERROR "${LIBRARY}: its symbol table lacks morvik_cut or Morvik::cut_to; "
                      "the check cannot see what the library holds")
endif()

# Demangled names, as regular expressions.
set(test_only
  "morvik::keywords::parse_idf_table\\("     # the IDF text parser
  "morvik::keywords::TFIDF::with_idf_table\\("
  "morvik::keywords::parse_decimal\\("       # its number reader
  "morvik::Morvik::calc\\("                  # the route over a stored graph
  "morvik::Morvik::calc_by_char\\("
  "morvik::StaticSparseDAG::edges_from\\("
  "morvik::StaticSparseDAG::edge_ends\\("
  "morvik::hmm::cut\\("                      # the HMM into a vector
  "morvik::hmm::cut_with_allocated_memory\\([^\n]*std::vector"
  "morvik::WidthFold::"                      # folding and the Width overloads
  "morvik::fold_width"
  "morvik::Width\\)")
set(found "")
# List items split at ";" and hold together inside square brackets.
string(REPLACE ";" "," symbols "${symbols}")
string(REPLACE "[" "(" symbols "${symbols}")
string(REPLACE "]" ")" symbols "${symbols}")
string(REPLACE "\n" ";" lines "${symbols}")
foreach(line IN LISTS lines)
  foreach(pattern IN LISTS test_only)
    if(line MATCHES "${pattern}")
      string(APPEND found "  ${line}\n")
      break()
    endif()
  endforeach()
endforeach()
if(NOT found STREQUAL "")
  message(FATAL_ERROR "${LIBRARY} holds functions that only the tests, the tool or the benchmarks use:\n${found}")
endif()
message(STATUS "${LIBRARY}: none of the test-only functions")
