// Enumerates every short text over a small alphabet, for tests that compare
// the engine with a slow reference on all inputs up to a size.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace morvik::testing {

// The text as one string.
inline std::string joined_chars(const std::vector<std::string>& chars) {
    std::string out;
    for (const std::string& c : chars) out += c;
    return out;
}

// Calls visit(chars) for every text of min_len to max_len characters taken
// from `alphabet`, shortest first; `chars` holds the text one character per
// element.
template <class Visit>
void for_each_text(const std::vector<std::string>& alphabet, std::size_t min_len,
                   std::size_t max_len, Visit&& visit) {
    std::vector<std::string> chars;
    for (std::size_t len = min_len; len <= max_len; ++len) {
        std::vector<std::size_t> digit(len, 0);
        chars.assign(len, alphabet[0]);
        for (;;) {
            visit(chars);
            // Count up in base alphabet.size(), last character fastest.
            std::size_t k = len;
            while (k > 0 && digit[k - 1] + 1 == alphabet.size()) {
                digit[k - 1] = 0;
                chars[k - 1] = alphabet[0];
                --k;
            }
            if (k == 0) break;
            chars[k - 1] = alphabet[++digit[k - 1]];
        }
    }
}

}  // namespace morvik::testing
