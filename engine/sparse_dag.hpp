// The word graph of one block: for every character start, the dictionary
// words that start there, as one flat array of slots, so that one graph
// serves every block of a text and keeps its room across clear().
//
// A position's run is its edges, shortest first, closed by a slot of length
// 0. The slots hold word lengths, not ends, and nothing is indexed by byte
// offset: a block of n characters takes 8 bytes per edge and per character,
// whatever its size (a table per byte offset took 24 bytes per byte). The
// cut walks the runs in order beside the text; edges_from() finds a run by
// byte offset for tests and checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvik {

class StaticSparseDAG {
public:
    // An empty graph with room for 5 * n edge slots.
    static StaticSparseDAG with_size_hint(std::size_t n);

    // Starts the run of position i. Positions are begun in increasing
    // order from the first after clear(); anything else is a programming
    // error and ends the process.
    void begin_position(std::size_t i) {
        if (begun_any_ && i <= current_) out_of_order(i);
        gap_ = i - (begun_any_ ? current_ : 0);
        current_ = i;
        begun_any_ = true;
    }
    // Adds an edge from the current position to exclusive end e, found as the
    // word of dictionary record `record`.
    void add_edge(std::size_t e, std::int32_t record) {
        const auto len = static_cast<std::uint32_t>(e - current_);
        if (len > longest_) longest_ = len;
        slots_.push_back({len, record});
    }
    void end_position() {
        slots_.push_back({0, gap_to_record(gap_)});
        ++positions_;
    }

    // One slot: the length in bytes of an edge's word and its dictionary
    // record; length 0 closes a position's run (its record is then the
    // distance in bytes from the previous position, or from 0 for the first).
    struct Slot {
        std::uint32_t len;
        std::int32_t record;
    };
    // The run of slots of position i. Position i must have been begun;
    // anything else is a programming error and ends the process. It walks
    // the graph from the start: for tests and checks, not for the cut.
    const Slot* edges_from(std::size_t i) const;

    // The exclusive ends of position i's edges, in stored order.
    std::vector<std::size_t> edge_ends(std::size_t i) const;

    // Every slot, the runs of the positions one after another.
    const Slot* slots() const { return slots_.data(); }
    std::size_t slot_count() const { return slots_.size(); }
    // The number of positions ended, and the longest edge in bytes.
    std::size_t position_count() const { return positions_; }
    std::uint32_t longest_edge() const { return longest_; }

    // Empties the graph, keeping its room.
    void clear() {
        slots_.clear();
        begun_any_ = false;
        current_ = 0;
        positions_ = 0;
        longest_ = 0;
    }

    // Gives back the room of a graph that grew past what is kept between
    // calls (the graph must be empty).
    void cap_room();

private:
    [[noreturn]] static void not_begun(std::size_t i);
    [[noreturn]] static void out_of_order(std::size_t i);
    static std::int32_t gap_to_record(std::size_t gap);

    std::vector<Slot> slots_;
    std::size_t current_ = 0;  // byte offset of the position being filled
    std::size_t gap_ = 0;
    std::size_t positions_ = 0;
    std::uint32_t longest_ = 0;
    bool begun_any_ = false;
};

}  // namespace morvik
