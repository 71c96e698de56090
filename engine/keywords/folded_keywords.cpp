// The keyword extractors over full-width folded text, for the tool.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/keywords/keyword_extract.hpp"
#include "engine/text/width_fold.hpp"

namespace morvik::keywords {

// Hands a sentence to the extractor either as written or width-folded first, with top_k and
// allowed_pos the same on both paths.
std::vector<std::string> extract_tags(const KeywordExtract& extractor, std::string_view sentence,
                                      std::size_t top_k, std::vector<std::string> allowed_pos, Width width) {
    if (width == Width::AsWritten) return extractor.extract_tags(sentence, top_k, std::move(allowed_pos));
    // The tags come back as strings that own their characters, so they stay valid when fold is
    // destroyed on return.
    const WidthFold fold(sentence);
    return extractor.extract_tags(fold.folded(), top_k, std::move(allowed_pos));
}

}  // namespace morvik::keywords
