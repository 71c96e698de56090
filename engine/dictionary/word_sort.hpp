// Sorting words paired with numbers, in the order std::sort gives pairs:
// by the words' bytes, then by the numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace morvik {

class RecordStore;

using WordNumber = std::pair<std::string_view, std::int32_t>;

// Leaves `items` as std::sort(items.begin(), items.end()) would, in time
// close to linear: the words of an unsorted dictionary come in no order at
// all, and comparing them one against another costs most of a load.
// Fewer than 2^32 items, each word shorter than 4 GiB, as a store's
// records always are.
void sort_words(std::span<WordNumber> items);

// The words of a store's records in order, each with its record.
struct SortedWords {
    // In the order sort_words gives; the words view `bytes` (or, for a few
    // records, the store).
    std::vector<WordNumber> items;
    // The words' bytes one after another, in the order of `items` but for
    // words that share their first 8 bytes, which lie together: the trie's
    // build reads the words in that order, and the records' own bytes lie
    // in the order of the lines.
    std::unique_ptr<char[]> bytes;
    // Whether two records have the same word; such records are neighbours
    // in `items`.
    bool repeats = false;
};

// The words of records [first, records.size()) paired with their record
// indices, sorted as sort_words sorts them, with no array of the pairs in
// their first order. Each record's word is read once in the records'
// order, and once more to be copied.
SortedWords sort_record_words(const RecordStore& records, std::size_t first);

}  // namespace morvik
