// morvik compile: writes the compiled form of a dictionary, or checks one.
#pragma once

#include "command.hpp"

namespace morvik_cli {

Command compile_command();

}  // namespace morvik_cli
