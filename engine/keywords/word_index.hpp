// Distinct words of one text, numbered in order of first appearance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace morvik::keywords {

// Open addressing over a flat array: a text's few hundred distinct words
// cost a handful of allocations instead of one per word. The words are
// views; what they point into must outlive the index.
class WordIndex {
public:
    // Room for `expected` words before the table grows.
    explicit WordIndex(std::size_t expected = 0);

    // The id of `word`: the number of distinct words seen before it, given
    // when it first comes.
    std::size_t id_of(std::string_view word);

    // The words by id.
    const std::vector<std::string_view>& words() const { return words_; }
    std::size_t size() const { return words_.size(); }

private:
    struct Slot {
        std::size_t id_plus_one = 0;  // 0: an empty slot
        std::uint64_t hash = 0;
    };

    void grow();

    std::vector<Slot> slots_;
    std::vector<std::string_view> words_;
};

}  // namespace morvik::keywords
