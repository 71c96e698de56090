// The IDF table of the TF-IDF extractor as a lookup structure, the built-in
// one compiled in ready to use, and the reader of the table text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvik::keywords {

// Words with their IDF, scaled to the integer ranking key, and the median of
// the scaled values. A view over three arrays that never change:
//
// - the distinct scaled values;
// - records "word SP index LF", index the value's position in hex digits of
//   a fixed count, grouped by the byte length of the word. Each group is a
//   hash table of fixed-size slots: a word lies at the slot of its hash
//   (a fixed hash) or after it, linear probing, at most two thirds of the
//   slots used; an empty slot begins with a space, which no word does. So a
//   lookup reads one or two cache lines, where a bisection of all the words
//   waits for a cache miss at most of its steps;
// - the groups, by ascending word length.
//
// The built-in table is such a view over constants generated ahead of time
// (tools/gen_idf_table.py), so making an extractor reads nothing and
// allocates nothing; and a table built ahead cannot be driven into
// collisions by anyone's text.
class IdfTable {
public:
    struct Group {
        std::size_t word_bytes;
        std::size_t offset;  // of the first slot in the records
        std::size_t slots;
    };

    constexpr IdfTable() = default;
    constexpr IdfTable(std::string_view records, std::span<const Group> groups,
                       std::span<const std::uint64_t> values, unsigned value_digits, std::size_t words,
                       std::uint64_t median_idf)
        : records_(records),
          groups_(groups),
          values_(values),
          value_digits_(value_digits),
          words_(words),
          median_idf_(median_idf) {}

    // The scaled IDF of `word`, or null when the table lacks it.
    const std::uint64_t* find(std::string_view word) const;

    std::size_t size() const { return words_; }
    std::uint64_t median_idf() const { return median_idf_; }

    // Every word with its scaled IDF, in the table's order.
    template <class Visit>
    void for_each(Visit&& visit) const {
        for (const Group& g : groups_) {
            const std::size_t stride = record_size(g.word_bytes);
            for (std::size_t i = 0; i < g.slots; ++i) {
                const char* record = records_.data() + g.offset + i * stride;
                if (*record == ' ') continue;
                visit(std::string_view(record, g.word_bytes), value_at(record + g.word_bytes + 1));
            }
        }
    }

private:
    std::size_t record_size(std::size_t word_bytes) const { return word_bytes + value_digits_ + 2; }
    const std::uint64_t& value_at(const char* digits) const;

    std::string_view records_;
    std::span<const Group> groups_;
    std::span<const std::uint64_t> values_;
    unsigned value_digits_ = 1;
    std::size_t words_ = 0;
    std::uint64_t median_idf_ = 0;
};

// The table compiled into the library, from data/idf.txt.
const IdfTable& builtin_idf_table();

// The hash that places words in the slots: FNV-1a over the bytes, then the
// MurmurHash3 finaliser. tools/gen_idf_table.py computes the same.
std::uint64_t idf_slot_hash(std::string_view word);

// A table read from text at run time, owning the arrays its view covers.
struct ParsedIdfTable {
    std::string records;
    std::vector<IdfTable::Group> groups;
    std::vector<std::uint64_t> values;
    unsigned value_digits = 1;
    std::size_t words = 0;
    std::uint64_t median_idf = 0;
    std::size_t accepted_lines = 0;

    // Valid while this object lives and is not changed.
    IdfTable view() const { return IdfTable(records, groups, values, value_digits, words, median_idf); }
};

// Reads a table text, one "word idf" per line. Each line is trimmed and split
// at runs of white space; lines with fewer than two fields, or whose second
// field is not a decimal number, are skipped, and further fields are
// ignored. A word on several lines keeps its last value, but every accepted
// line adds its value to the pool the median is taken from: the value at
// 0-based position n / 2 of the pool sorted in descending order (0 when no
// line was accepted).
ParsedIdfTable parse_idf_table(std::string_view text);

}  // namespace morvik::keywords
