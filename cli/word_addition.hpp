// The value of --add WORD[:FREQ[:TAG]]: a word to put into the segmenter
// after the dictionaries are loaded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvik_cli {

struct WordAddition {
    std::string word;
    std::int64_t freq;               // -1 when none is given: the library suggests one
    std::optional<std::string> tag;  // none when there is no second ':'
};

// The word runs to the first ':', FREQ to the second, TAG is the rest (so
// the word cannot hold a ':', the tag can). An empty FREQ means none.
// Throws UsageError for an empty word or a FREQ that is not a number from 0
// to 2^63 - 1.
WordAddition parse_word_addition(std::string_view text);

}  // namespace morvik_cli
