// Copying, comparing, compacting and summing the record arrays.
#include "engine/dictionary/record_store.hpp"

#include <algorithm>

#include "engine/text/utf8.hpp"

namespace morvik {

// Works on whole stores whose records may come in two runs: viewed arrays owned by someone else,
// then the store's own. Copying shares the viewed run by pointer and duplicates only the own run,
// so a copy needs the viewed memory kept alive as well. Compaction touches own records alone,
// while summing and flattening merge both runs with the changed frequencies.
std::string_view RecordStore::checked_tag(std::string_view tag) {
    return utf8::validate(tag).ok ? tag : std::string_view{};
}

RecordStore& RecordStore::operator=(const RecordStore& other) {
    if (this == &other) return *this;
    viewed_bytes_ = other.viewed_bytes_;
    viewed_byte_count_ = other.viewed_byte_count_;
    viewed_entries_ = other.viewed_entries_;
    viewed_freqs_ = other.viewed_freqs_;
    viewed_count_ = other.viewed_count_;
    viewed_freq_changes_ = other.viewed_freq_changes_;
    bytes_ = other.bytes_;
    entries_ = other.entries_;
    freqs_ = other.freqs_;
    // A copy holds the text only: the slack is made again.
    clear_slack();
    return *this;
}

void RecordStore::remove_from(std::size_t first, const std::vector<bool>& removed) {
    // `first` must be at least viewed_count_, or this wraps; `removed` needs a flag for each
    // record from `first` to the end.
    const std::size_t own_first = first - viewed_count_;
    std::size_t kept = own_first;
    std::uint64_t end = own_first < entries_.size() ? entries_[own_first].offset : bytes_.size();
    for (std::size_t i = own_first; i < entries_.size(); ++i) {
        if (removed[i - own_first]) continue;
        Entry e = entries_[i];
        const std::size_t len = std::size_t{e.word_len} + e.tag_len;
        // Records only move towards the front, so the bytes never overlap
        // what is still to be read.
        std::memmove(bytes_.data() + end, bytes_.data() + e.offset, len);
        // With lengths 3, 2, 4 from offset 0 and the second removed, the third moves from offset 5
        // to 3 and `end` finishes at 7.
        e.offset = end;
        end += len;
        entries_[kept] = e;
        freqs_[kept] = freqs_[i];
        ++kept;
    }
    entries_.shrink_to(kept);
    freqs_.shrink_to(kept);
    bytes_.shrink_to(static_cast<std::size_t>(end));
    clear_slack();
}

std::uint64_t RecordStore::freq_sum() const {
    std::uint64_t sum = 0;  // wraps modulo 2^64
    for (std::size_t i = 0; i < viewed_count_; ++i) sum += viewed_freqs_[i];
    // A lowered frequency wraps and still sums right: 5 changed to 3 adds 2^64 - 2, which takes 2
    // away.
    for (const auto& [index, freq] : viewed_freq_changes_) sum += freq - viewed_freqs_[index];
    for (std::size_t i = 0; i < freqs_.size(); ++i) sum += freqs_[i];
    return sum;
}

RecordStore RecordStore::flattened() const {
    RecordStore flat;
    const std::size_t own_bytes = bytes_.size();
    flat.reserve(size(), viewed_byte_count_ + own_bytes);
    // Reading through the accessors picks up changed frequencies and keeps every record's index.
    for (std::size_t i = 0; i < size(); ++i) flat.append(word(i), freq(i), tag(i));
    return flat;
}

void RecordStore::view(std::span<const char> bytes, std::span<const Entry> entries,
                       std::span<const std::uint64_t> freqs) {
    viewed_bytes_ = bytes.data();
    viewed_byte_count_ = bytes.size();
    viewed_entries_ = entries.data();
    viewed_freqs_ = freqs.data();
    viewed_count_ = entries.size();
    // The changes are keyed by index into the previous viewed arrays, so they would alter the
    // wrong records here.
    viewed_freq_changes_.clear();
    bytes_.clear();
    entries_.clear();
    freqs_.clear();
}

}  // namespace morvik
