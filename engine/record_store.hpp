// The dictionary's records in a few flat arrays: the bytes of every word and
// tag in one arena, a compact table of where each record's bytes lie, and the
// frequencies. Appending a record costs no allocation of its own, and the
// arrays can be written out and read back as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace morvik {

class RecordStore {
public:
    // Where one record's bytes lie in the arena: the word, then the tag.
    struct Entry {
        std::uint64_t offset;
        std::uint32_t word_len;
        std::uint32_t tag_len;
    };

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    std::string_view word(std::size_t i) const {
        const Entry& e = entries_[i];
        return {bytes_.data() + e.offset, e.word_len};
    }
    std::string_view tag(std::size_t i) const {
        const Entry& e = entries_[i];
        return {bytes_.data() + e.offset + e.word_len, e.tag_len};
    }
    std::uint64_t freq(std::size_t i) const { return freqs_[i]; }

    // Room for `records` more records holding `bytes` more bytes of text.
    void reserve(std::size_t records, std::size_t bytes);
    // Word and tag must each be shorter than 4 GiB.
    void append(std::string_view word, std::uint64_t freq, std::string_view tag);
    void set_freq(std::size_t i, std::uint64_t freq) { freqs_[i] = freq; }
    // Drops record first + k for every k with removed[k], closing the gaps.
    void remove_from(std::size_t first, const std::vector<bool>& removed);
    // The sum of all frequencies, wrapping modulo 2^64.
    std::uint64_t freq_sum() const;

    // The arrays as they are, for writing out; and their replacement by
    // arrays read back (checked by the caller).
    const std::vector<char>& bytes() const { return bytes_; }
    const std::vector<Entry>& entries() const { return entries_; }
    const std::vector<std::uint64_t>& freqs() const { return freqs_; }
    void assign(std::vector<char> bytes, std::vector<Entry> entries, std::vector<std::uint64_t> freqs);

private:
    std::vector<char> bytes_;
    std::vector<Entry> entries_;
    std::vector<std::uint64_t> freqs_;
};

}  // namespace morvik
