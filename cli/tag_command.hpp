// morvik tag: prints the words of each line with their part-of-speech tags.
#pragma once

#include "command.hpp"

namespace morvik_cli {

Command tag_command();

}  // namespace morvik_cli
