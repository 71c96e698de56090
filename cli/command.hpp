// A subcommand of morvik: its name, its help and the function that runs it.
// Adding a subcommand means writing its run function and listing it in
// command_table.cpp.
#pragma once

#include <string_view>
#include <vector>

#include "option_parser.hpp"

namespace morvik_cli {

// What a command needs to know about the invocation beyond its options.
struct CommandContext {
    const char* argv0;
};

struct Command {
    std::string_view name;
    std::string_view operands;     // e.g. "[TEXT ...]"
    std::string_view summary;      // one line for the command list
    std::string_view description;  // a paragraph for the command's help
    std::vector<OptionDef> options;
    // Returns the exit status; throws CliError or UsageError.
    int (*run)(const ParsedOptions& options, const CommandContext& context);
};

const std::vector<Command>& command_table();

// nullptr when there is no such command.
const Command* find_command(std::string_view name);

}  // namespace morvik_cli
