// Work memory of one cut (the characters of a block, the route and the HMM buffers),
// kept per thread and reused by the next cut on that thread instead of
// being allocated and freed by every call. Calls nest on one thread (a tag
// runs a cut, an added word runs a suggested frequency that runs a cut), so
// each call checks a scratch out and returns it; two live calls never share
// one. Nothing of a cut survives in its scratch: every part is emptied (and
// its kept room capped) when the scratch is returned.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/hmm.hpp"
#include "engine/morvik.hpp"
#include "engine/support/flat_array.hpp"

namespace morvik {

struct CutScratch {
    // The route as route_lengths gives it, the scores it is made from (by
    // character), and its characters: their trie entries and the offsets
    // past them. route_keeping_records also fills word_records. Every
    // element is written before it is read: no zero fill.
    FlatArray<std::uint32_t> word_lengths;
    FlatArray<std::int32_t> word_records;
    FlatArray<double> near_scores;
    FlatArray<DoubleArrayTrie::CharSlot> char_slots;
    FlatArray<std::size_t> char_ends;
    hmm::Buffers hmm;

    // Empties every part; drops the room of a part that grew past what a
    // thread keeps between calls.
    void reset();

    CutScratch* next_idle = nullptr;  // the thread's idle scratches
};

// A scratch checked out for the lifetime of the lease.
class ScratchLease {
public:
    ScratchLease();
    ~ScratchLease();
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;

    CutScratch& operator*() const { return *scratch_; }
    CutScratch* operator->() const { return scratch_; }

private:
    CutScratch* scratch_;
    bool pooled_;  // false for a scratch made for this lease alone
};

}  // namespace morvik
