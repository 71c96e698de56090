// The record of the route's word at each character of the block being cut,
// read beside the words the cut hands over: the record of a word the route
// chose is read from an array the cut has just written, where a lookup walks
// the trie again from its root, a few cache misses per word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace morvik {

// Views of the route's arrays for one block, by character.
struct BlockWords {
    std::string_view block;
    std::size_t chars = 0;
    const std::size_t* char_ends = nullptr;  // the byte offset past each character
    const std::uint32_t* lengths = nullptr;  // the route's word at each character, in bytes
    const std::int32_t* records = nullptr;   // its record, or -1 for a character no word starts with
};

class BlockWordsReader {
public:
    static constexpr std::size_t kOutside = static_cast<std::size_t>(-1);

    // Starts reading `words`: the words asked about next lie in its block,
    // in text order.
    void enter(const BlockWords& words) {
        words_ = words;
        pos_ = 0;
        k_ = 0;
    }

    // The character `word` starts at, when the word lies in the block
    // entered last and starts no earlier than the word asked about before
    // (the reading only moves forward); kOutside otherwise, and then a
    // lookup has to answer.
    std::size_t char_of(std::string_view word) {
        const auto first = reinterpret_cast<std::uintptr_t>(words_.block.data());
        const auto at = reinterpret_cast<std::uintptr_t>(word.data());
        if (!first || at < first) return kOutside;
        const std::size_t offset = at - first;
        if (offset < pos_ || offset >= words_.block.size() || word.size() > words_.block.size() - offset) {
            return kOutside;
        }
        while (pos_ < offset) pos_ = words_.char_ends[k_++];
        return pos_ == offset ? k_ : kOutside;
    }

    const BlockWords& words() const { return words_; }

private:
    BlockWords words_;
    std::size_t pos_ = 0;  // byte offset in the block of character k_
    std::size_t k_ = 0;
};

}  // namespace morvik
