// Looking words up in an IDF table.
#include "engine/keywords/idf_table.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "engine/support/fatal.hpp"
#include "engine/keywords/keyword_extract.hpp"
#include "engine/keywords/seeded_hash.hpp"
#include "engine/text/utf8.hpp"

namespace morvik::keywords {

namespace {

// The position of a value written in `digits` lower-case hex digits.
std::size_t hex_index(const char* p, unsigned digits) {
    std::size_t index = 0;
    for (unsigned i = 0; i < digits; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        index = index * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return index;
}

}  // namespace

std::uint64_t idf_slot_hash(std::string_view word) {
    std::uint64_t h = 0xCBF29CE484222325ULL;
    for (const char c : word) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    return mix64(h);
}

const std::uint64_t& IdfTable::value_at(const char* digits) const {
    const std::size_t index = hex_index(digits, value_digits_);
    MORVIK_CHECK(index < values_.size(), "an IDF record refers to a value of its table");
    return values_[index];
}

const std::uint64_t* IdfTable::find(std::string_view word) const {
    const auto group = std::lower_bound(groups_.begin(), groups_.end(), word.size(),
                                        [](const Group& g, std::size_t bytes) { return g.word_bytes < bytes; });
    if (group == groups_.end() || group->word_bytes != word.size() || word.empty()) return nullptr;
    const std::size_t stride = record_size(word.size());
    const char* const first = records_.data() + group->offset;
    // The probe ends at an empty slot; a group always has one, since at
    // most two thirds of its slots are used.
    for (std::size_t at = static_cast<std::size_t>(idf_slot_hash(word) % group->slots);;
         at = at + 1 == group->slots ? 0 : at + 1) {
        const char* const record = first + at * stride;
        if (*record == ' ') return nullptr;
        if (std::memcmp(record, word.data(), word.size()) == 0) return &value_at(record + word.size() + 1);
    }
}

}  // namespace morvik::keywords
