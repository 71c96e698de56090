// The text a command works on: each operand is one line; without operands,
// standard input is read line by line.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace morvik_cli {

void for_each_input_line(const std::vector<std::string>& operands,
                         const std::function<void(std::string_view line)>& handle);

}  // namespace morvik_cli
