// Why a dictionary text file fails to load, for callers in C++ that loaded
// it through the exports (the tool): the exports report the failure but
// hand back only a null handle.
#pragma once

#include <optional>
#include <string>

#include "engine/errors.hpp"

namespace morvik {

// Reads the text file at `utf8_path` with the loader's reader, applying
// nothing, and gives the failure loading it gives (with its line and word),
// or nothing when it loads. A file that cannot be opened is an Io error
// without a line. Compiled dictionaries are not told apart: their bytes are
// read as text.
std::optional<Error> dict_file_failure(const std::string& utf8_path);

}  // namespace morvik
