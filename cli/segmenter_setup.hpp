// The options shared by every command that segments text, and the segmenter
// they describe.
#pragma once

#include <vector>

#include "command.hpp"
#include "morvik_handles.hpp"
#include "option_parser.hpp"

namespace morvik_cli {

std::vector<OptionDef> segmenter_options();

// Loads the dictionary given by --dict, or the default one. Throws CliError
// with kExitDictionary when there is none or it does not load.
SegmenterHandle open_segmenter(const ParsedOptions& options, const CommandContext& context);

}  // namespace morvik_cli
