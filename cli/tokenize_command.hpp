// morvik tokenize: prints the words of each line with their character
// offsets.
#pragma once

#include "command.hpp"

namespace morvik_cli {

Command tokenize_command();

}  // namespace morvik_cli
