// Adding a word to a live segmenter, or giving a known word a new frequency.
#include "engine/morvik.hpp"
#include "engine/text/utf8.hpp"

namespace morvik {

std::uint64_t Morvik::add_word(std::string_view word, std::optional<std::uint64_t> freq,
                               std::optional<std::string_view> tag) {
    // The trie holds no empty key, so an empty word could only leave a
    // record that no lookup finds.
    if (word.empty()) return 0;
    // The suggestion sees the segmenter as it is before the change.
    const std::uint64_t new_freq = freq ? *freq : suggest_freq(word);
    if (const auto index = lookup(word)) {
        const std::uint64_t old_freq = records_.freq(*index);
        set_freq(*index, new_freq);
        // Wrapping arithmetic: exact whenever the true total fits.
        set_total(total_ - old_freq + new_freq);
    } else {
        insert_record(word, new_freq, tag.value_or(std::string_view{}));
        set_total(total_ + new_freq);
    }
    const std::uint64_t chars = utf8::count_chars(word);
    if (chars > longest_word_len_) longest_word_len_ = chars;
    return new_freq;
}

}  // namespace morvik
