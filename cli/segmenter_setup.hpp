// The options shared by every command that segments text, and the segmenter
// they describe.
#pragma once

#include <vector>

#include "command.hpp"
#include "morvik_handles.hpp"
#include "option_parser.hpp"

namespace morvik_cli {

std::vector<OptionDef> segmenter_options();

// Loads the dictionary given by --dict, or the default one, then every
// --user-dict in order, then adds every --add word in order. Throws
// UsageError for a bad --add, CliError with kExitDictionary when there is no
// main dictionary, a dictionary path is not UTF-8, the main dictionary does
// not load, or a user dictionary cannot be read or has a bad line (checked
// before anything is loaded, and named with its line).
SegmenterHandle open_segmenter(const ParsedOptions& options, const CommandContext& context);

}  // namespace morvik_cli
