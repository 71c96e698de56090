// morvik keywords: prints the keywords of each document, by TF-IDF or by
// TextRank.
#pragma once

#include "command.hpp"

namespace morvik_cli {

Command keywords_command();

}  // namespace morvik_cli
