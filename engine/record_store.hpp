// The dictionary's records in a few flat arrays: the bytes of every word and
// tag in one arena, a compact table of where each record's bytes lie, and the
// frequencies. Appending a record costs no allocation of its own, and the
// arrays can be written out as they are and viewed again over a mapped
// file, in which case the first change copies them into memory of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace morvik {

class RecordStore {
public:
    // Where one record's bytes lie in the arena: the word, then the tag.
    // Written out as they are: 16 bytes, little-endian.
    struct Entry {
        std::uint64_t offset;
        std::uint32_t word_len;
        std::uint32_t tag_len;
    };
    static_assert(sizeof(Entry) == 16);

    RecordStore() = default;
    RecordStore(const RecordStore& other) { *this = other; }
    RecordStore& operator=(const RecordStore& other);
    RecordStore(RecordStore&& other) noexcept { *this = std::move(other); }
    RecordStore& operator=(RecordStore&& other) noexcept;

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    std::string_view word(std::size_t i) const {
        const Entry& e = entries_[i];
        return {bytes_ + e.offset, e.word_len};
    }
    std::string_view tag(std::size_t i) const {
        const Entry& e = entries_[i];
        return {bytes_ + e.offset + e.word_len, e.tag_len};
    }
    std::uint64_t freq(std::size_t i) const { return freqs_[i]; }

    // Room for `records` more records holding `bytes` more bytes of text.
    void reserve(std::size_t records, std::size_t bytes);
    // Word and tag must each be shorter than 4 GiB.
    void append(std::string_view word, std::uint64_t freq, std::string_view tag);
    void set_freq(std::size_t i, std::uint64_t freq) {
        own();
        freqs_v_[i] = freq;
    }
    // Drops record first + k for every k with removed[k], closing the gaps.
    void remove_from(std::size_t first, const std::vector<bool>& removed);
    // The sum of all frequencies, wrapping modulo 2^64.
    std::uint64_t freq_sum() const;

    // The arrays, for writing out.
    std::span<const char> bytes() const { return {bytes_, byte_count_}; }
    std::span<const Entry> entries() const { return {entries_, count_}; }
    std::span<const std::uint64_t> freqs() const { return {freqs_, count_}; }
    // Views arrays that the caller keeps alive and unchanged, and has
    // checked: every entry lies within `bytes`.
    void view(std::span<const char> bytes, std::span<const Entry> entries, std::span<const std::uint64_t> freqs);
    bool is_view() const { return viewing_; }

private:
    // Copies viewed arrays into owned ones with room for as many more.
    void own(std::size_t more_records = 0, std::size_t more_bytes = 0);
    void sync();  // points the views at the owned arrays

    std::vector<char> bytes_v_;
    std::vector<Entry> entries_v_;
    std::vector<std::uint64_t> freqs_v_;
    // What the accessors read: the owned arrays, or viewed ones.
    const char* bytes_ = nullptr;
    std::size_t byte_count_ = 0;
    const Entry* entries_ = nullptr;
    const std::uint64_t* freqs_ = nullptr;
    std::size_t count_ = 0;
    bool viewing_ = false;
};

}  // namespace morvik
