// Parsing a command's arguments against its option definitions into flags,
// values and operands.
#include "option_parser.hpp"

#include "cli_error.hpp"

namespace morvik_cli {

namespace {

// Walks the arguments once, left to right, looking options up in the command's definitions and
// setting the rest aside as operands. Whichever spelling was used, an option is recorded under its
// long name, so commands ask for that name only. In the map a flag is an entry with an empty list
// and an absent option has no entry, which is how has() tells them apart.
const std::vector<std::string> kNoValues;

// Matches whole names only: "--line" does not find "line-buffered".
const OptionDef* find_long(std::span<const OptionDef> defs, std::string_view name) {
    for (const OptionDef& def : defs) {
        if (def.long_name == name) return &def;
    }
    return nullptr;
}

const OptionDef* find_short(std::span<const OptionDef> defs, char name) {
    for (const OptionDef& def : defs) {
        if (def.short_name != '\0' && def.short_name == name) return &def;
    }
    return nullptr;
}

}  // namespace

bool ParsedOptions::has(std::string_view long_name) const {
    return options_.find(long_name) != options_.end();
}

// With "-j 2 -j 8" this gives "8". A flag has no values, so it yields nullopt just as an absent
// option does; use has() for flags.
std::optional<std::string> ParsedOptions::value(std::string_view long_name) const {
    const auto found = options_.find(long_name);
    if (found == options_.end() || found->second.empty()) return std::nullopt;
    return found->second.back();
}

const std::vector<std::string>& ParsedOptions::values(std::string_view long_name) const {
    const auto found = options_.find(long_name);
    // The result is a reference, so an absent option needs a list that outlives the call.
    return found == options_.end() ? kNoValues : found->second;
}

void ParsedOptions::add_flag(std::string_view long_name) {
    options_.try_emplace(std::string(long_name));
}

void ParsedOptions::add_value(std::string_view long_name, std::string value) {
    options_[std::string(long_name)].push_back(std::move(value));
}

ParsedOptions parse_options(std::span<const char* const> args, std::span<const OptionDef> defs) {
    ParsedOptions parsed;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // The length test makes both "-" and an empty argument operands.
        if (options_ended || arg.size() < 2 || arg[0] != '-') {
            parsed.add_operand(std::string(arg));
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }

        const OptionDef* def = nullptr;
        std::optional<std::string_view> attached_value;
        if (arg[1] == '-') {
            std::string_view name = arg.substr(2);
            // Splits at the first "=", so "--name=a=b" has the value "a=b", and "--name=" has an
            // empty value, which still counts as given.
            if (const auto equals = name.find('='); equals != std::string_view::npos) {
                attached_value = name.substr(equals + 1);
                name = name.substr(0, equals);
            }
            def = find_long(defs, name);
        } else if (arg.size() == 2) {
            // Short options are exactly two characters; "-j4" leaves def null and is reported as
            // unknown.
            def = find_short(defs, arg[1]);
        }
        if (def == nullptr) throw UsageError("unknown option " + std::string(arg));

        const std::string shown = "--" + std::string(def->long_name);
        if (def->value_name.empty()) {
            if (attached_value) throw UsageError("option " + shown + " takes no value");
            parsed.add_flag(def->long_name);
        } else if (attached_value) {
            parsed.add_value(def->long_name, std::string(*attached_value));
        } else if (i + 1 < args.size()) {
            // Takes the next argument whatever it looks like, "--" or another option included, and
            // steps past it so that it is not parsed again.
            parsed.add_value(def->long_name, args[++i]);
        } else {
            throw UsageError("option " + shown + " needs a value (" + std::string(def->value_name) + ")");
        }
    }
    return parsed;
}

}  // namespace morvik_cli
