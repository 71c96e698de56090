// The word graph of the block being cut, read beside the words the cut
// hands over. Every dictionary word that starts at a character of the block
// is an edge of that character's run, so whether a piece of a word is a
// dictionary word, and which record it is, can be read from the runs of the
// word's characters: a short forward scan over slots the cut has just
// written, where a lookup walks the trie again from its root, a few cache
// misses per word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/sparse_dag.hpp"
#include "engine/text/utf8.hpp"

namespace morvik {

class BlockRuns {
public:
    using Slot = StaticSparseDAG::Slot;

    // Starts reading the graph of `block`: the words asked about next lie
    // in it, in text order.
    void enter(std::string_view block, const StaticSparseDAG& graph) {
        block_ = block;
        run_ = graph.slots();
        end_ = run_ + graph.slot_count();
        pos_ = 0;
    }

    // The run of the character `word` starts at, when the word lies in the
    // block entered last and starts no earlier than the word asked about
    // before (the reading only moves forward); null otherwise, and then a
    // lookup has to answer.
    const Slot* run_of(std::string_view word) {
        const auto first = reinterpret_cast<std::uintptr_t>(block_.data());
        const auto at = reinterpret_cast<std::uintptr_t>(word.data());
        if (!first || at < first) return nullptr;
        const std::size_t offset = at - first;
        if (offset < pos_ || offset > block_.size() || word.size() > block_.size() - offset) return nullptr;
        while (pos_ < offset) {
            if (run_ == end_) return nullptr;
            run_ = next_run(run_);
            pos_ += utf8::char_len(static_cast<unsigned char>(block_[pos_]));
        }
        return pos_ == offset && run_ != end_ ? run_ : nullptr;
    }

    // The run of the character after the one whose run is `run`.
    static const Slot* next_run(const Slot* run) {
        while (run->len != 0) ++run;
        return run + 1;
    }

    // The record of the word of `len` bytes in `run`, or -1 when no
    // dictionary word of that length starts there. The edges of a run come
    // shortest first.
    static std::int32_t record_in(const Slot* run, std::size_t len) {
        for (; run->len != 0 && run->len <= len; ++run) {
            if (run->len == len) return run->record;
        }
        return -1;
    }

private:
    std::string_view block_;
    const Slot* run_ = nullptr;
    const Slot* end_ = nullptr;
    std::size_t pos_ = 0;  // byte offset in the block of the character run_ belongs to
};

}  // namespace morvik
