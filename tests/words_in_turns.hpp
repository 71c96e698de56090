// Two-character words given in an order that defeats insertion into a
// double array: the k-th continuation of every first character comes
// before the next continuation of any, so that each node's children
// arrive one at a time while the others fill the cells around them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "utf8_encoding.hpp"

namespace morvik::testing {

enum class WordOrder { kInTurns, kShuffled, kSorted };

// Every one of `firsts` characters from `first` on followed by every one
// of `seconds` from `second` on.
inline std::vector<std::string> two_char_words(std::uint32_t firsts, std::uint32_t seconds, WordOrder order,
                                               char32_t first = 0x4E00, char32_t second = 0x4E00) {
    std::vector<std::string> words;
    words.reserve(std::size_t{firsts} * seconds);
    for (std::uint32_t j = 0; j < seconds; ++j) {
        for (std::uint32_t i = 0; i < firsts; ++i) words.push_back(encode_utf8(first + i) + encode_utf8(second + j));
    }
    if (order == WordOrder::kShuffled) std::shuffle(words.begin(), words.end(), std::mt19937(7));
    if (order == WordOrder::kSorted) std::sort(words.begin(), words.end());
    return words;
}

}  // namespace morvik::testing
