// Appending to and updating the record arrays.
#include "engine/record_store.hpp"

namespace morvik {

void RecordStore::reserve(std::size_t records, std::size_t bytes) {
    entries_.reserve(entries_.size() + records);
    freqs_.reserve(freqs_.size() + records);
    bytes_.reserve(bytes_.size() + bytes);
}

void RecordStore::append(std::string_view word, std::uint64_t freq, std::string_view tag) {
    entries_.push_back(Entry{bytes_.size(), static_cast<std::uint32_t>(word.size()),
                             static_cast<std::uint32_t>(tag.size())});
    bytes_.insert(bytes_.end(), word.begin(), word.end());
    bytes_.insert(bytes_.end(), tag.begin(), tag.end());
    freqs_.push_back(freq);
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
