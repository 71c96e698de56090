// Parsing of one line of a dictionary text: "word [freq [tag]]", fields
// separated by runs of Unicode white space.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvik {

struct DictEntry {
    std::string_view word;
    std::uint64_t freq;
    std::string_view tag;
};

enum class LineParse { Entry, Blank, BadFrequency };

// Parses a line of valid UTF-8 (line feed included or not). On
// BadFrequency, `error` holds the parse failure's text.
LineParse parse_dict_line(std::string_view line, DictEntry& entry, std::string& error);

// An unsigned decimal below 2^64 with one optional leading "+".
bool parse_frequency(std::string_view field, std::uint64_t& value, std::string& error);

}  // namespace morvik

#include "engine/errors.hpp"
#include "engine/line_source.hpp"

namespace morvik {

// Reads a whole dictionary text into `staged` and checks every line the way
// loading does, without applying anything. On success loading `staged`
// cannot fail; on failure the error is the one loading would report.
std::optional<Error> stage_dict(LineSource& source, std::string& staged);

}  // namespace morvik
