// The coarse part-of-speech class of a word missing from the dictionary:
// a number, a Latin-script word, or anything else.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/text/utf8.hpp"

namespace morvik {

inline constexpr std::string_view kTagOther = "x";
inline constexpr std::string_view kTagNumber = "m";
inline constexpr std::string_view kTagLatin = "eng";

// Judged by the ASCII letters and digits alone: none gives "x", digits only
// "m", any letter "eng". Other characters count in neither; their bytes are
// 0x80 or above, so counting bytes counts characters here. The result views
// one of the fixed texts above.
inline std::string_view word_class_tag(std::string_view word) {
    // Most such words are one punctuation mark: one character, not ASCII,
    // told without a pass over its bytes.
    if (!word.empty() && static_cast<unsigned char>(word[0]) >= 0x80 &&
        utf8::char_len(static_cast<unsigned char>(word[0])) == word.size()) {
        return kTagOther;
    }
    std::size_t alnum = 0, digits = 0;
    for (const char c : word) {
        const bool digit = c >= '0' && c <= '9';
        digits += digit;
        alnum += digit || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }
    if (alnum == 0) return kTagOther;
    return alnum == digits ? kTagNumber : kTagLatin;
}

}  // namespace morvik
