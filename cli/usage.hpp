// Help texts, built from the command table so that they follow it.
#pragma once

#include <string>
#include <vector>

#include "command.hpp"

namespace morvik_cli {

std::string program_usage();
std::string command_usage(const Command& command);

// The command's own options plus -h/--help, which every command takes.
std::vector<OptionDef> options_with_help(const Command& command);

}  // namespace morvik_cli
