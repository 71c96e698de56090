// Finds the default dictionary: $MORVIK_DICT if set (a text or a compiled
// file); else the compiled dict.mvk beside the executable, beside the library
// of its build tree (..) or in ../share/morvik, when it is of the format
// version this build reads; else dict.txt beside the executable,
// ../data/dict.txt or ../share/morvik/dict.txt from it; else, only for the
// executable in the build tree, data/dict.txt of the source tree it was
// built from.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace morvik_cli {

struct DictionarySearch {
    std::optional<std::string> found;  // UTF-8 path
    bool from_environment = false;     // found is $MORVIK_DICT
    std::vector<std::string> looked_at;
    // Compiled files passed over, each with why (another format version).
    std::vector<std::string> warnings;
};

DictionarySearch locate_default_dictionary(const char* argv0);

// "no dictionary found ...", one line naming the places looked at, for a
// search that found nothing.
std::string describe_failed_search(const DictionarySearch& search);

}  // namespace morvik_cli
