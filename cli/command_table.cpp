// The table of morvik's subcommands, in the order the help lists them, and
// the lookup of a subcommand by name.
#include "command.hpp"

#include "compile_command.hpp"
#include "cut_command.hpp"
#include "keywords_command.hpp"
#include "suggest_command.hpp"
#include "tag_command.hpp"
#include "tokenize_command.hpp"

namespace morvik_cli {

const std::vector<Command>& command_table() {
    static const std::vector<Command> commands = {
        cut_command(),
        tokenize_command(),
        tag_command(),
        suggest_command(),
        keywords_command(),
        compile_command(),
    };
    return commands;
}

const Command* find_command(std::string_view name) {
    for (const Command& command : command_table()) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

}  // namespace morvik_cli
