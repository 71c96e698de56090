// Sorting words paired with numbers, in the order std::sort gives pairs:
// by the words' bytes, then by the numbers.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

namespace morvik {

using WordNumber = std::pair<std::string_view, std::int32_t>;

// Leaves `items` as std::sort(items.begin(), items.end()) would, in time
// close to linear: the words of an unsorted dictionary come in no order at
// all, and comparing them one against another costs most of a load.
// Fewer than 2^32 items, as a store's records always are.
void sort_words(std::span<WordNumber> items);

}  // namespace morvik
