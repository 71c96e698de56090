// Which threads' hands the blocks of a cache line are in. A program of its
// own, so that the allocator starts with no history: lists that other
// tests' caches gave back half at a time may well split lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

#include "interface/list_allocator.hpp"
#include "list_blocks.hpp"

namespace lm = morvik::list_memory;

namespace {

using list_blocks::Block;
using list_blocks::fill;

// The pieces of `piece` bytes (lines, pages) that hold a set of blocks.
std::vector<std::uintptr_t> pieces_of(const std::vector<Block>& blocks, std::uintptr_t piece) {
    std::vector<std::uintptr_t> lines;
    for (const Block& b : blocks) {
        const auto at = reinterpret_cast<std::uintptr_t>(b.p);
        for (std::uintptr_t line = at / piece; line <= (at + b.size - 1) / piece; ++line) lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

// Threads that take blocks in turns, each holding all it took, and then
// release them: the pieces that hold each thread's blocks.
std::vector<std::vector<std::uintptr_t>> take_in_turns(int threads, const std::vector<std::size_t>& sizes,
                                                       int batches, int per_batch, std::uintptr_t piece) {
    std::vector<std::vector<Block>> held(static_cast<std::size_t>(threads));
    std::vector<std::vector<std::uintptr_t>> lines(static_cast<std::size_t>(threads));
    std::atomic<int> turn{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            auto& mine = held[static_cast<std::size_t>(t)];
            for (int batch = 0; batch < batches; ++batch) {
                while (turn.load() != batch * threads + t) std::this_thread::yield();
                for (std::size_t size : sizes) {
                    for (int i = 0; i < per_batch; ++i) mine.push_back(fill(size, 6));
                }
                turn.fetch_add(1);
            }
            while (turn.load() != batches * threads) std::this_thread::yield();
            lines[static_cast<std::size_t>(t)] = pieces_of(mine, piece);
            for (const Block& b : mine) lm::release(b.p, b.size);
        });
    }
    for (std::thread& w : workers) w.join();
    return lines;
}

// A line that holds blocks of two threads goes back and forth between their
// cores as each writes its own words; and the hardware reads the lines next
// to those a core reads. So the blocks of a line are in one thread's hands,
// and new blocks come from pages of the thread's own: the blocks of a thread
// that ended go whole to one other thread, the rest of its page to one.
TEST(ListAllocator, NoCacheLineHoldsBlocksOfTwoThreadsNorNewPages) {
    // Counts that are no whole number of batches nor of lines, so that a
    // split list would cut through lines; and below each class's cache
    // limit, so that no cache gives half its list back.
    const std::vector<std::size_t> sizes{3, 8, 20, 24, 40, 64};
    const struct {
        const char* when;
        int threads;
        int batches;
        int per_batch;
        std::uintptr_t piece;
    } cases[] = {
        {"threads that take new blocks in turns", 4, 5, 37, 4096},
        {"threads after others have ended", 4, 3, 45, 64},
        {"fewer threads after more have ended", 2, 7, 29, 64},
    };
    for (const auto& c : cases) {
        const auto lines = take_in_turns(c.threads, sizes, c.batches, c.per_batch, c.piece);
        for (std::size_t a = 0; a < lines.size(); ++a) {
            for (std::size_t b = a + 1; b < lines.size(); ++b) {
                std::vector<std::uintptr_t> both;
                std::set_intersection(lines[a].begin(), lines[a].end(), lines[b].begin(), lines[b].end(),
                                      std::back_inserter(both));
                EXPECT_TRUE(both.empty()) << c.when << ": threads " << a << " and " << b << " share "
                                          << both.size() << " pieces of " << c.piece << " bytes";
            }
        }
    }
}

}  // namespace
