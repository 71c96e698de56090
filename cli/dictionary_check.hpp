// Finds why a dictionary text does not load, in words a user can act on:
// the line of the first bad entry and what is wrong with it. The library
// reports only the kind of failure.
#pragma once

#include <optional>
#include <string>

namespace morvik_cli {

// "line N: ..." for the first line that loading would reject, or none when
// every line is fine. Throws nothing; a file that cannot be read is
// reported as such.
std::optional<std::string> find_dictionary_fault(const std::string& utf8_path);

// Why a text or compiled dictionary does not load, as the cause in a
// message: "no such file", "is a directory", "line N: ..." (see above), a
// compiled file's fault with the way to remake it; none when no fault is
// found.
std::optional<std::string> find_load_fault(const std::string& utf8_path);

// "not valid UTF-8 (...)" when a path given on the command line is not UTF-8
// (the library takes only UTF-8 paths), else none.
std::optional<std::string> path_fault(const std::string& path);

}  // namespace morvik_cli
