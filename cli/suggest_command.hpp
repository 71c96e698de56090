// morvik suggest: prints the frequency at which each word would stay whole.
#pragma once

#include "command.hpp"

namespace morvik_cli {

Command suggest_command();

}  // namespace morvik_cli
