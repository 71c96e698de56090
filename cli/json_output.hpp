// Machine-readable output: --json prints one JSON document per input line.
#pragma once

#include <string_view>

#include "morvik.h"
#include "option_parser.hpp"
#include "output_buffer.hpp"

namespace morvik_cli {

OptionDef json_option();

// A JSON string of UTF-8 text: quotes, backslashes and control characters
// (as \u00XX) escaped, everything else as it is.
void write_json_string(OutputBuffer& out, std::string_view text);
void write_json_string(OutputBuffer& out, const CMorvikStr& text);

// ["word", ...]
void write_json_words(OutputBuffer& out, const CMorvikWords* words);

}  // namespace morvik_cli
