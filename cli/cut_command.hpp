// morvik cut: prints the words of each line separated by " / ".
#pragma once

#include "command.hpp"

namespace morvik_cli {

Command cut_command();

}  // namespace morvik_cli
