// The word graph of one block: for every character start, the exclusive
// ends of the dictionary words that start there. Two flat arrays, so that
// one graph serves every block of a text and keeps its room across clear().
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvik {

class StaticSparseDAG {
public:
    // An empty graph with room for 5 * n edge slots.
    static StaticSparseDAG with_size_hint(std::size_t n);

    // Starts the run of position i (replacing an earlier run of i).
    void begin_position(std::size_t i) {
        if (position_index_.size() <= i) position_index_.resize(i + 1, kNotBegun);
        position_index_[i] = edge_slots_.size();
    }
    // Adds an edge from the current position to exclusive end e, found as the
    // word of dictionary record `record`.
    void add_edge(std::size_t e, std::int32_t record) { edge_slots_.push_back({e + 1, record}); }
    void end_position() { edge_slots_.push_back({0, -1}); }

    // One slot: an edge end plus one (0 closes a position's run) and the
    // dictionary record of the edge's word.
    struct Slot {
        std::uint64_t end_plus_one;
        std::int32_t record;
    };
    // The run of slots of position i. Position i must have been begun;
    // anything else is a programming error and ends the process.
    const Slot* edges_from(std::size_t i) const {
        if (i >= position_index_.size() || position_index_[i] == kNotBegun) not_begun(i);
        return edge_slots_.data() + position_index_[i];
    }

    // The ends of position i's run, in stored order.
    std::vector<std::size_t> edge_ends(std::size_t i) const;

    // Makes room for the positions of a block of n bytes, none begun yet.
    void reserve_positions(std::size_t n) {
        if (position_index_.size() < n + 1) position_index_.resize(n + 1, kNotBegun);
    }

    // Empties the graph, keeping its room.
    void clear() {
        edge_slots_.clear();
        position_index_.clear();
    }

    // Gives back the room of a graph that grew past what is kept between
    // calls (the graph must be empty).
    void cap_room();

private:
    [[noreturn]] static void not_begun(std::size_t i);

    static constexpr std::uint64_t kNotBegun = ~std::uint64_t{0};

    std::vector<Slot> edge_slots_;
    std::vector<std::uint64_t> position_index_;  // byte offset -> first slot, or kNotBegun
};

}  // namespace morvik
