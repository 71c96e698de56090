// Parsing the value of --add WORD[:FREQ[:TAG]].
#include "word_addition.hpp"

#include <charconv>

#include "cli_error.hpp"

namespace morvik_cli {

namespace {

bool all_digits(std::string_view text) {
    // Empty text passes; the caller returns before this check when FREQ is empty.
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

WordAddition parse_word_addition(std::string_view text) {
    const std::string shown = "--add " + std::string(text);
    const std::size_t word_end = text.find(':');
    // Without a ':' word_end is npos, and substr then takes the whole text as the word.
    WordAddition addition{std::string(text.substr(0, word_end)), -1, std::nullopt};
    if (addition.word.empty()) throw UsageError(shown + ": the word is empty");
    if (word_end == std::string_view::npos) return addition;

    std::string_view rest = text.substr(word_end + 1);
    const std::size_t freq_end = rest.find(':');
    const std::string_view freq = rest.substr(0, freq_end);
    // "a:5:n:x" gives the tag "n:x", "a::n" a tag without a frequency, and "a:5:" an empty tag,
    // which differs from none.
    if (freq_end != std::string_view::npos) addition.tag = std::string(rest.substr(freq_end + 1));
    if (freq.empty()) return addition;
    // from_chars alone would take a sign; only plain digits are a frequency.
    std::int64_t value = 0;
    // A number above the 64-bit signed range sets error; trailing text such as in "12x" leaves end
    // short of the last character.
    const auto [end, error] = std::from_chars(freq.data(), freq.data() + freq.size(), value);
    if (!all_digits(freq) || error != std::errc() || end != freq.data() + freq.size()) {
        throw UsageError(shown + ": the frequency " + std::string(freq) +
                         " is not a number from 0 to 9223372036854775807");
    }
    addition.freq = value;
    return addition;
}

}  // namespace morvik_cli
