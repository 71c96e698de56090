// Command-line options: "--name", "--name VALUE", "--name=VALUE", "-x",
// "-x VALUE"; "--" ends the options and "-" alone is an operand. Options and
// operands may be mixed.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvik_cli {

struct OptionDef {
    std::string_view long_name;   // without the leading "--"
    char short_name = '\0';       // '\0' when there is none
    std::string_view value_name;  // empty for a flag, e.g. "FILE" otherwise
    std::string_view help;
};

class ParsedOptions {
public:
    bool has(std::string_view long_name) const;

    // The value given last, for options that may appear once.
    std::optional<std::string> value(std::string_view long_name) const;

    // Every value, in command-line order, for repeatable options.
    const std::vector<std::string>& values(std::string_view long_name) const;

    const std::vector<std::string>& operands() const { return operands_; }

    void add_flag(std::string_view long_name);
    void add_value(std::string_view long_name, std::string value);
    void add_operand(std::string operand) { operands_.push_back(std::move(operand)); }

private:
    std::map<std::string, std::vector<std::string>, std::less<>> options_;
    std::vector<std::string> operands_;
};

// Throws UsageError for an unknown option, a missing value or a value given
// to a flag.
ParsedOptions parse_options(std::span<const char* const> args, std::span<const OptionDef> defs);

}  // namespace morvik_cli
