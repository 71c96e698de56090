// The shared pieces of the keyword extractors: stop words, candidate tests, ranking keys.
#include "engine/keywords/keyword_extract.hpp"

#include <limits>

#include "engine/support/before_fork.hpp"
#include "engine/text/utf8.hpp"

namespace morvik::keywords {

const StopWordSet& stop_words() {
    // A function-local static: its initialisation runs once, and threads that
    // arrive meanwhile wait for it.
    static const StopWordSet words = {
        "the", "of", "is",   "and",  "to",  "in",   "that", "we",
        "for", "an", "are",  "by",   "be",  "as",   "on",   "with",
        "can", "if", "from", "which", "you", "it",  "this", "then",
        "at",  "have", "all", "not", "one", "has",  "or",
    };
    return words;
}

namespace {

const bool stop_words_before_fork = complete_before_fork<&stop_words>();

// Longest stop word ("which"); longer words need no lower-casing.
constexpr std::size_t kLongestStopWord = 5;

}  // namespace

bool is_stop_word(std::string_view word) {
    // The full Unicode lower-case mapping turns a non-ASCII character into
    // an ASCII one in a single case only: U+212A KELVIN SIGN becomes "k".
    // (U+0130 İ becomes "i" followed by U+0307, which stays non-ASCII; only
    // the simple mapping would give a bare "i".) No stop word holds a "k",
    // so a word can lower-case into a stop word only when it is all ASCII,
    // and for ASCII the mapping is the ASCII one.
    if (word.size() > kLongestStopWord) return false;
    char lower[kLongestStopWord];
    for (std::size_t i = 0; i < word.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (c >= 0x80) return false;
        lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    }
    const auto& words = stop_words();
    return words.find(std::string_view(lower, word.size())) != words.end();
}

AllowedTags::AllowedTags(std::vector<std::string> tags) : tags_(std::move(tags)) {
    std::sort(tags_.begin(), tags_.end());
    tags_.erase(std::unique(tags_.begin(), tags_.end()), tags_.end());
}

bool AllowedTags::admits(std::string_view tag) const {
    if (tags_.empty()) return true;
    return std::binary_search(tags_.begin(), tags_.end(), tag, std::less<>{});
}

bool passes_pos_test(const Tag& tag, const AllowedTags& allowed) { return allowed.admits(tag.tag); }

bool passes_length_test(std::string_view word) {
    // Two lead bytes are enough; no need to count the rest.
    std::size_t chars = 0;
    for (unsigned char c : word) {
        if (!utf8::is_continuation(c) && ++chars == 2) return true;
    }
    return false;
}

std::uint64_t ranking_key(double x) {
    const double scaled = x * 1e10;
    if (!(scaled > 0.0)) return 0;  // negative, zero or NaN
    // 2^64 as a double; anything at or above it does not fit.
    constexpr double kLimit = 18446744073709551616.0;
    if (scaled >= kLimit) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(scaled);
}

}  // namespace morvik::keywords
