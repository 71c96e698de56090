// Appending to and updating the record arrays, owned or viewed.
#include "engine/record_store.hpp"

#include <algorithm>
#include <cstring>

namespace morvik {

// Copies the owned arrays, then decides where the read pointers go. A viewing store shares the
// memory the other one views, so both depend on that memory staying alive.
RecordStore& RecordStore::operator=(const RecordStore& other) {
    if (this == &other) return *this;
    bytes_v_ = other.bytes_v_;
    entries_v_ = other.entries_v_;
    freqs_v_ = other.freqs_v_;
    viewing_ = other.viewing_;
    if (viewing_) {
        bytes_ = other.bytes_;
        byte_count_ = other.byte_count_;
        entries_ = other.entries_;
        freqs_ = other.freqs_;
        count_ = other.count_;
    } else {
        // The copied arrays have buffers of their own; taking the other store's pointers here
        // would tie this one to its storage.
        sync();
    }
    return *this;
}

RecordStore& RecordStore::operator=(RecordStore&& other) noexcept {
    if (this == &other) return *this;
    // Moving a vector keeps its buffer, so viewed and owned pointers both
    // stay right.
    bytes_v_ = std::move(other.bytes_v_);
    entries_v_ = std::move(other.entries_v_);
    freqs_v_ = std::move(other.freqs_v_);
    bytes_ = other.bytes_;
    byte_count_ = other.byte_count_;
    entries_ = other.entries_;
    freqs_ = other.freqs_;
    count_ = other.count_;
    viewing_ = other.viewing_;
    // The source drops its view and takes its pointers from its own arrays again, so it no longer
    // refers to what this store now holds.
    other.viewing_ = false;
    other.sync();
    return *this;
}

// Must follow every change that may move or resize the owned arrays, and must not run while
// viewing, as it would replace the viewed pointers.
void RecordStore::sync() {
    bytes_ = bytes_v_.data();
    byte_count_ = bytes_v_.size();
    entries_ = entries_v_.data();
    freqs_ = freqs_v_.data();
    count_ = entries_v_.size();
}

void RecordStore::own(std::size_t more_records, std::size_t more_bytes) {
    if (!viewing_) return;
    // Reserving before the copy leaves room for the records about to come, so the arrays are not
    // moved again for them.
    bytes_v_.reserve(byte_count_ + more_bytes);
    entries_v_.reserve(count_ + more_records);
    freqs_v_.reserve(count_ + more_records);
    bytes_v_.assign(bytes_, bytes_ + byte_count_);
    entries_v_.assign(entries_, entries_ + count_);
    freqs_v_.assign(freqs_, freqs_ + count_);
    viewing_ = false;
    sync();
}

// Copies nothing: the spans' memory must outlive the view. The count comes from `entries` alone,
// so `freqs` needs at least as many elements.
void RecordStore::view(std::span<const char> bytes, std::span<const Entry> entries,
                       std::span<const std::uint64_t> freqs) {
    bytes_v_.clear();
    entries_v_.clear();
    freqs_v_.clear();
    viewing_ = true;
    bytes_ = bytes.data();
    byte_count_ = bytes.size();
    entries_ = entries.data();
    freqs_ = freqs.data();
    count_ = entries.size();
}

void RecordStore::reserve(std::size_t records, std::size_t bytes) {
    own(records, bytes);
    entries_v_.reserve(entries_v_.size() + records);
    freqs_v_.reserve(freqs_v_.size() + records);
    bytes_v_.reserve(bytes_v_.size() + bytes);
    sync();
}

void RecordStore::append(std::string_view word, std::uint64_t freq, std::string_view tag) {
    // A viewed store becomes an owned copy before its first change, so the viewed memory is never
    // written.
    own();
    // The offset is taken before the bytes go in, and the tag follows its word directly: with 10
    // bytes stored, a word of 6 and a tag of 1 give {10, 6, 1} and leave 17 bytes.
    entries_v_.push_back(Entry{bytes_v_.size(), static_cast<std::uint32_t>(word.size()),
                               static_cast<std::uint32_t>(tag.size())});
    bytes_v_.insert(bytes_v_.end(), word.data(), word.data() + word.size());
    if (!tag.empty()) bytes_v_.insert(bytes_v_.end(), tag.data(), tag.data() + tag.size());
    freqs_v_.push_back(freq);
    sync();
}

// `removed` is indexed from `first`: with first = 2 and {false, true, false}, record 3 goes and
// record 4 becomes record 3. The records from `first` on must lie in the bytes in index order.
void RecordStore::remove_from(std::size_t first, const std::vector<bool>& removed) {
    own();
    std::size_t kept = first;
    std::uint64_t end = first < entries_v_.size() ? entries_v_[first].offset : bytes_v_.size();
    for (std::size_t i = first; i < entries_v_.size(); ++i) {
        if (removed[i - first]) continue;
        Entry e = entries_v_[i];
        const std::size_t len = std::size_t{e.word_len} + e.tag_len;
        // Records only move towards the front, so the bytes never overlap
        // what is still to be read.
        std::copy_n(bytes_v_.begin() + static_cast<std::ptrdiff_t>(e.offset), len,
                    bytes_v_.begin() + static_cast<std::ptrdiff_t>(end));
        e.offset = end;
        end += len;
        entries_v_[kept] = e;
        freqs_v_[kept] = freqs_v_[i];
        ++kept;
    }
    entries_v_.resize(kept);
    freqs_v_.resize(kept);
    bytes_v_.resize(static_cast<std::size_t>(end));
    sync();
}

// Reads through `freqs_`, so it serves viewed and owned records alike; an empty store gives 0.
std::uint64_t RecordStore::freq_sum() const {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < count_; ++i) sum += freqs_[i];  // wraps modulo 2^64
    return sum;
}

}  // namespace morvik
