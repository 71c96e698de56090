// The lines a command works on: its operands, or standard input read line
// by line.
#include "input_lines.hpp"

#include <cstdio>

#include "line_reader.hpp"

namespace morvik_cli {

void for_each_input_line(const std::vector<std::string>& operands,
                         const std::function<void(std::string_view line)>& handle) {
    if (!operands.empty()) {
        for (const std::string& operand : operands) handle(operand);
        return;
    }
    LineReader reader(stdin);
    std::string_view line;
    while (reader.next(line)) handle(line);
}

}  // namespace morvik_cli
