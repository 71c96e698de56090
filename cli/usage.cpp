// The help texts of morvik and of each subcommand, built from the command
// table and the option definitions.
#include "usage.hpp"

#include <algorithm>

namespace morvik_cli {

namespace {

// Builds the help texts by appending rows to one string, so a new command or option shows up
// without an edit here. The program text takes a row for each entry of the command table between
// fixed paragraphs; a command's text takes a row for each of its options, with --help added at the
// end. Both use append_row, which starts the help at this column, counted from 0.
constexpr std::size_t kHelpColumn = 18;

// Kept apart from the commands' own option lists; options_with_help adds it to each.
const OptionDef kHelpOption{"help", 'h', "", "show this help"};

// A short name of '\0' means there is none, and the label then starts at the long name: this gives
// "-h, --help" but plain "--search". The value name follows only when it is not empty.
std::string option_label(const OptionDef& def) {
    std::string label;
    if (def.short_name != '\0') {
        label += '-';
        label += def.short_name;
        label += ", ";
    }
    label += "--";
    label += def.long_name;
    if (!def.value_name.empty()) {
        label += ' ';
        label += def.value_name;
    }
    return label;
}

void append_row(std::string& text, const std::string& label, std::string_view help) {
    text += "  " + label;
    const std::size_t used = 2 + label.size();
    // At least two spaces must separate label and help, so a label of up to 14 bytes shares the
    // line. "--fold-width" uses 2 + 12 = 14 and gets 4 spaces; "--no-fold-width" uses 17, and 17 +
    // 2 exceeds 18, so its help moves to the next line. The test also keeps the subtraction from
    // wrapping.
    text += used + 2 <= kHelpColumn ? std::string(kHelpColumn - used, ' ') : "\n" + std::string(kHelpColumn, ' ');
    text += help;
    text += '\n';
}

}  // namespace

// Works on a copy, so the command's own list stays without the help option.
std::vector<OptionDef> options_with_help(const Command& command) {
    std::vector<OptionDef> options = command.options;
    options.push_back(kHelpOption);
    return options;
}

std::string program_usage() {
    std::string text =
        "usage: morvik <command> [options] [FILE ...]\n"
        "       morvik <command> [options] --text TEXT ...\n"
        "       morvik help [<command>]\n"
        "       morvik --version\n"
        "\n"
        "Commands:\n";
    for (const Command& command : command_table()) {
        append_row(text, std::string(command.name), command.summary);
    }
    text +=
        "\n"
        "cut, tokenize, tag and keywords read the FILEs in order, - being standard\n"
        "input, or standard input when there is none; with --text (-t) each TEXT\n"
        "is one line of input instead. suggest takes WORDs. 'morvik help <command>'\n"
        "lists the options of a command.\n"
        "\n"
        "The plain output is for people: a word may itself be a space or hold \" / \"\n"
        "or \"/\", so programs should read --json, one JSON document per line.\n"
        "\n"
        "The default dictionary is $MORVIK_DICT if set; else the compiled dict.mvk\n"
        "beside the executable, in its parent directory or in ../share/morvik\n"
        "(one of another format version is skipped with a warning); else dict.txt\n"
        "beside the executable, ../data/dict.txt or ../share/morvik/dict.txt from\n"
        "it; else, for the morvik still in the build tree it was built in only,\n"
        "data/dict.txt of its source tree.\n"
        "\n"
        "Exit status:\n"
        "  0   success\n"
        "  1   reading or writing failed (standard input or output, a read error\n"
        "      of an input file), or suggest read an empty line\n"
        "  2   no dictionary was found, or a dictionary or input FILE cannot be\n"
        "      read or does not load\n"
        "  64  a bad command line: unknown command or option, a bad option value\n";
    return text;
}

std::string command_usage(const Command& command) {
    std::string text = "usage: morvik " + std::string(command.name) + " [options] " +
                       std::string(command.operands) + "\n\n" + std::string(command.description) +
                       "\n\nOptions:\n";
    // The vector returned here lives until the loop ends. A command with no options of its own
    // still gets the help row.
    for (const OptionDef& def : options_with_help(command)) append_row(text, option_label(def), def.help);
    return text;
}

}  // namespace morvik_cli
