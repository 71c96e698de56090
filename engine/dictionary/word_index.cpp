// Entering words in the index, and its trie for writing out.
#include "engine/dictionary/word_index.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/dictionary/word_sort.hpp"

namespace morvik {
namespace {

// Every record's frequency by index, which the trie's builder weighs the
// words by: the store's own array when it holds them all as they are,
// else a copy made in `copy`.
std::span<const std::uint64_t> record_freqs(const RecordStore& records, std::vector<std::uint64_t>& copy) {
    if (records.is_flat()) return records.freqs();
    copy.resize(records.size());
    for (std::size_t i = 0; i < copy.size(); ++i) copy[i] = records.freq(i);
    return copy;
}

}  // namespace

WordIndex WordIndex::over_file(std::shared_ptr<const CompiledFile> file, DoubleArrayTrie trie,
                               std::span<const double> log_freqs, std::size_t records) {
    WordIndex index(std::move(trie));
    index.bound_ = static_cast<std::uint32_t>(std::min<std::size_t>(records, kNoBound));
    index.mapped_records_ = records;
    index.viewed_log_freqs_ = log_freqs;
    index.file_ = std::move(file);
    return index;
}

void WordIndex::store(std::string_view word, std::int32_t record) {
    // A trie viewed over a compiled file cannot change: new words go to the
    // overlay.
    if (trie_.is_view()) {
        if (!overlay_) overlay_.emplace();
        overlay_->store(word, record);
        has_overlay_ = true;
    } else {
        trie_.store(word, record);
    }
}

void WordIndex::add(const RecordStore& records, std::size_t first_new, bool increasing) {
    const std::size_t count = records.size();
    if (trie_.is_view()) {
        // Over a compiled file: the overlay is built again with all the
        // words it holds, a small part of the whole as a rule.
        std::vector<std::pair<std::string_view, std::int32_t>> keys;
        keys.reserve(count - mapped_records_);
        for (std::size_t i = mapped_records_; i < count; ++i) {
            keys.emplace_back(records.word(i), static_cast<std::int32_t>(i));
        }
        if (!std::is_sorted(keys.begin(), keys.end())) sort_words(keys);
        // Unweighted: it holds few words, and weights by record would call
        // for the frequencies of the file's records too.
        if (!overlay_) overlay_.emplace();
        overlay_->build(keys);
        has_overlay_ = !keys.empty();
        return;
    }
    // A few words join the trie where it stands; many, or a new trie, call
    // for a build of the whole.
    if (first_new > 0 && (count - first_new) * 8 < first_new) {
        for (std::size_t i = first_new; i < count; ++i) {
            trie_.store(records.word(i), static_cast<std::int32_t>(i));
        }
        return;
    }
    trie_ = build(records, first_new == 0 && increasing);
}

void WordIndex::add_all_sorted(const RecordStore& records, std::span<const WordNumber> sorted) {
    if (trie_.is_view()) {
        add(records, 0, false);
        return;
    }
    DoubleArrayTrie trie;
    std::vector<std::uint64_t> freqs;
    trie.build(sorted, record_freqs(records, freqs));
    trie_ = std::move(trie);
}

const DoubleArrayTrie& WordIndex::whole(const RecordStore& records, DoubleArrayTrie& built) const {
    if (!has_overlay_) return trie_;
    built = build(records, false);
    return built;
}

DoubleArrayTrie WordIndex::build(const RecordStore& records, bool increasing) {
    using KeyValue = DoubleArrayTrie::KeyValue;
    // The pairs are made in place in storage of their own: a vector would
    // clear them all first.
    const std::size_t count = records.size();
    std::allocator<KeyValue> allocator;
    const auto release = [&](KeyValue* p) { allocator.deallocate(p, count); };
    const std::unique_ptr<KeyValue[], decltype(release)> storage(allocator.allocate(count), release);
    records.make_word_pairs(storage.get());
    std::span<KeyValue> keys(storage.get(), count);
    // Dictionary files are usually sorted already; checking is far cheaper
    // than sorting again.
    if (!increasing) {
        if (!std::is_sorted(keys.begin(), keys.end())) sort_words(keys);
        // Records have distinct words, except those of a damaged compiled
        // file: there the first record of a word keeps it.
        const auto end = std::unique(keys.begin(), keys.end(),
                                     [](const auto& a, const auto& b) { return a.first == b.first; });
        keys = keys.first(static_cast<std::size_t>(end - keys.begin()));
    }
    DoubleArrayTrie trie;
    std::vector<std::uint64_t> freqs;
    trie.build(keys, record_freqs(records, freqs));
    return trie;
}

}  // namespace morvik
