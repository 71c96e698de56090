// The index of a segmenter's words: the record of each word and ln(freq)
// of each record, built here or viewed in a compiled file. Over a file the
// trie cannot change, so added words go to an overlay trie of the index's
// own, and the file's logarithms are copied on their first change; only
// this class knows which of the two it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/cut/block_matches.hpp"
#include "engine/dictionary/compiled_file.hpp"
#include "engine/trie/double_array_trie.hpp"
#include "engine/support/flat_array.hpp"
#include "engine/dictionary/record_store.hpp"
#include "engine/dictionary/word_sort.hpp"

namespace morvik {

class WordIndex {
public:
    // An empty index, of a segmenter without words.
    WordIndex() = default;

    // An index over a compiled file: its trie and the ln(freq) of its
    // `records` records, both viewed in `file`, which the index keeps alive
    // (and with it whatever else views the file).
    static WordIndex over_file(std::shared_ptr<const CompiledFile> file, DoubleArrayTrie trie,
                               std::span<const double> log_freqs, std::size_t records);

    // The record of `word`, if it is a dictionary word. A value of a viewed
    // trie that names no record of the file counts as absent.
    std::optional<std::size_t> lookup(std::string_view word) const {
        return found(trie_.lookup(word), word);
    }
    // The same for a word of a decoded block, with its characters' entries
    // (BlockMatches::slot_of), so that the main trie takes their ids
    // instead of decoding the word again.
    std::optional<std::size_t> lookup(std::string_view word, const DoubleArrayTrie::CharSlot* chars,
                                      std::size_t count) const {
        return found(trie_.lookup(chars, count), word);
    }

    // The trie entry of the character `cp`, as trie_chars numbers it.
    DoubleArrayTrie::CharSlot char_slot(std::uint32_t cp) const { return DoubleArrayTrie::Walker(trie_).slot(cp); }

    // Steps through the main trie by characters already decoded
    // (char_slot), so that a word decoded once is asked about many of its
    // pieces without decoding each piece again. A word the main trie lacks
    // may still be one added over a compiled file: overlay_holds.
    class DecodedWalk {
    public:
        explicit DecodedWalk(const WordIndex& index)
            : walker_(index.trie_), cells_(index.trie_.cell_count()), bound_(index.bound_) {}
        // The node of the keys that start with the character of `slot`, or 0.
        std::uint32_t start(DoubleArrayTrie::CharSlot slot) const { return slot.root < cells_ ? slot.root : 0; }
        // The node below s (0: none) under the character of `slot`, or 0.
        std::uint32_t next(std::uint32_t s, DoubleArrayTrie::CharSlot slot) const {
            return s != 0 && walker_.step(s, slot.id) ? s : 0;
        }
        // Whether node s (0: none) ends a word of a record.
        bool is_word(std::uint32_t s) const {
            return s != 0 && walker_.has_value(s) && static_cast<std::uint32_t>(walker_.value(s)) < bound_;
        }

    private:
        DoubleArrayTrie::Walker walker_;
        std::size_t cells_;
        std::uint32_t bound_;
    };
    // Whether `word` is one of the words added over a compiled file.
    bool overlay_holds(std::string_view word) const { return has_overlay_ && overlay_->lookup(word).has_value(); }

    // The words of one block, for the word graph and the route; `extra` is
    // work room.
    BlockMatches matches(std::string_view block, std::vector<std::pair<std::size_t, std::int32_t>>& extra) const {
        return BlockMatches(trie_, bound_, has_overlay_ ? &*overlay_ : nullptr, block, extra);
    }

    // Enters `word`, which the index does not hold, as the word of
    // `record`.
    void store(std::string_view word, std::int32_t record);
    // Enters the words of records [first_new, records.size()), none of them
    // held yet. `increasing`: those records are known to be in strictly
    // increasing byte order, which spares a build its check.
    void add(const RecordStore& records, std::size_t first_new, bool increasing);
    // As add(records, 0, false), with `sorted` listing every record once,
    // with its word, in strictly increasing order of word.
    void add_all_sorted(const RecordStore& records, std::span<const WordNumber> sorted);

    // The trie of every word, for writing out: the trie itself, or, with
    // words in the overlay, one of them all built into `built`.
    const DoubleArrayTrie& whole(const RecordStore& records, DoubleArrayTrie& built) const;

    // ln(freq) of every record.
    std::span<const double> log_freqs() const {
        return viewed_log_freqs_ ? *viewed_log_freqs_ : std::span<const double>(log_freqs_.data(), log_freqs_.size());
    }
    // The same logarithms to change or append to, copied out of the file
    // first if need be (with room for `more`, so that they do not move again
    // at once). The route reads them as one array by record index, so they
    // are the one part of a file's records that its first change copies.
    FlatArray<double>& own_log_freqs(std::size_t more = 0) {
        if (viewed_log_freqs_) {
            const std::size_t count = viewed_log_freqs_->size();
            log_freqs_.clear();
            log_freqs_.reserve(count + more);
            if (count > 0) std::memcpy(log_freqs_.extend(count), viewed_log_freqs_->data(), count * sizeof(double));
            viewed_log_freqs_.reset();
        }
        return log_freqs_;
    }

    // The main trie, for tests that compare the walks with it.
    const DoubleArrayTrie& trie() const { return trie_; }
    // Cells of the tries the index holds of its own (not a file's).
    std::size_t own_cells() const {
        return (trie_.is_view() ? 0 : trie_.cell_count()) + (has_overlay_ ? overlay_->cell_count() : 0);
    }

private:
    // The record of `word` from what the main trie holds for it, `v`.
    std::optional<std::size_t> found(std::optional<std::int32_t> v, std::string_view word) const {
        if (v && static_cast<std::uint32_t>(*v) >= bound_) v.reset();
        if (!v && has_overlay_) v = overlay_->lookup(word);
        if (!v) return std::nullopt;
        return static_cast<std::size_t>(*v);
    }

    explicit WordIndex(DoubleArrayTrie trie) : trie_(std::move(trie)) {}

    // The trie of all of `records`' words.
    static DoubleArrayTrie build(const RecordStore& records, bool increasing);

    // Values of trie_ from here on name no record. A trie built here holds
    // record indices only; one viewed over a file is not scanned when it is
    // mapped, so only the file's own records count.
    static constexpr std::uint32_t kNoBound = std::uint32_t{1} << 31;
    DoubleArrayTrie trie_;
    std::uint32_t bound_ = kNoBound;
    // Words added over a compiled file: records from mapped_records_ on,
    // consulted after the viewed trie. Made with the first of them: an
    // empty trie is not free, and most segmenters over a file add none.
    std::optional<DoubleArrayTrie> overlay_;
    bool has_overlay_ = false;
    std::size_t mapped_records_ = 0;
    // ln(freq) of every record, kept beside the records so that the route
    // search takes each logarithm once per record instead of once per edge.
    // Over a compiled file they are viewed in it until the first change.
    FlatArray<double> log_freqs_;
    std::optional<std::span<const double>> viewed_log_freqs_;
    std::shared_ptr<const CompiledFile> file_;
};

}  // namespace morvik
