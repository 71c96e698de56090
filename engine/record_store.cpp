// Appending to and updating the record arrays.
#include "engine/record_store.hpp"

#include <algorithm>
#include <cstring>

namespace morvik {

void RecordStore::reserve(std::size_t records, std::size_t bytes) {
    entries_.reserve(entries_.size() + records);
    freqs_.reserve(freqs_.size() + records);
    bytes_.reserve(bytes_.size() + bytes);
}

void RecordStore::append(std::string_view word, std::uint64_t freq, std::string_view tag) {
    entries_.push_back(Entry{bytes_.size(), static_cast<std::uint32_t>(word.size()),
                             static_cast<std::uint32_t>(tag.size())});
    const std::size_t at = bytes_.size();
    bytes_.resize(at + word.size() + tag.size());
    std::memcpy(bytes_.data() + at, word.data(), word.size());
    if (!tag.empty()) std::memcpy(bytes_.data() + at + word.size(), tag.data(), tag.size());
    freqs_.push_back(freq);
}

void RecordStore::remove_from(std::size_t first, const std::vector<bool>& removed) {
    std::size_t kept = first;
    std::uint64_t end = first < entries_.size() ? entries_[first].offset : bytes_.size();
    for (std::size_t i = first; i < entries_.size(); ++i) {
        if (removed[i - first]) continue;
        Entry e = entries_[i];
        const std::size_t len = std::size_t{e.word_len} + e.tag_len;
        // Records only move towards the front, so the bytes never overlap
        // what is still to be read.
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(e.offset), len,
                    bytes_.begin() + static_cast<std::ptrdiff_t>(end));
        e.offset = end;
        end += len;
        entries_[kept] = e;
        freqs_[kept] = freqs_[i];
        ++kept;
    }
    entries_.resize(kept);
    freqs_.resize(kept);
    bytes_.resize(static_cast<std::size_t>(end));
}

std::uint64_t RecordStore::freq_sum() const {
    std::uint64_t sum = 0;
    for (const std::uint64_t f : freqs_) sum += f;  // wraps modulo 2^64
    return sum;
}

void RecordStore::assign(std::vector<char> bytes, std::vector<Entry> entries, std::vector<std::uint64_t> freqs) {
    bytes_ = std::move(bytes);
    entries_ = std::move(entries);
    freqs_ = std::move(freqs);
}

}  // namespace morvik
