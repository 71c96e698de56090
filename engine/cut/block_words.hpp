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
    // What record_of() says of a word that is not one of the route's words
    // of the block entered last: a lookup has to answer.
    static constexpr std::ptrdiff_t kNotRouteWord = -2;

    // Starts reading `words`: the words asked about next lie in its block,
    // in text order.
    void enter(const BlockWords& words) {
        words_ = words;
        pos_ = 0;
        k_ = 0;
    }

    // The record of `word` when it is the route's word at its character of
    // the block entered last, and starts no earlier than the word asked
    // about before (the reading only moves forward): its index, or -1 for
    // a character no dictionary word starts with. kNotRouteWord otherwise:
    // a word outside the block (also before it: the offset wraps), or one
    // the HMM or the joining of letters made.
    std::ptrdiff_t record_of(std::string_view word) {
        const std::size_t offset =
            reinterpret_cast<std::uintptr_t>(word.data()) - reinterpret_cast<std::uintptr_t>(words_.block.data());
        if (offset >= words_.block.size() || offset < pos_) return kNotRouteWord;
        // In locals: the members are written once, not at every character.
        std::size_t pos = pos_, k = k_;
        while (pos < offset) pos = words_.char_ends[k++];
        pos_ = pos;
        k_ = k;
        if (pos != offset || word.size() != words_.lengths[k]) return kNotRouteWord;
        return words_.records[k];
    }

private:
    BlockWords words_;     // no block before the first enter(): every word is outside
    std::size_t pos_ = 0;  // byte offset in the block of character k_
    std::size_t k_ = 0;
};

}  // namespace morvik
