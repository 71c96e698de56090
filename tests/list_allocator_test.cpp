// The list allocator: blocks of every size class are distinct, aligned and
// keep their bytes; blocks move between threads; a thread's cache is given
// back when the thread ends; blocks of another copy of the allocator are
// refused; a fork never inherits a held lock.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "interface/list_allocator.hpp"
#include "list_blocks.hpp"

namespace lm = morvik::list_memory;

namespace {

using list_blocks::Block;
using list_blocks::fill;
using list_blocks::intact;

TEST(ListAllocator, BlocksOfEverySizeAreDistinctAlignedAndKeepTheirBytes) {
    // Every class edge and its neighbours, and sizes past the largest class.
    std::vector<std::size_t> sizes;
    for (std::size_t s = 1; s <= 1100; ++s) sizes.push_back(s);
    sizes.push_back(4096);
    sizes.push_back(1 << 20);
    std::vector<Block> blocks;
    for (int round = 0; round < 3; ++round) {
        // size() is read before the push, so block i is filled with i modulo 256. A round has 1102
        // sizes and 1102 modulo 256 is 78, so blocks of one size hold different bytes in each
        // round.
        for (std::size_t s : sizes) blocks.push_back(fill(s, static_cast<unsigned char>(blocks.size())));
    }
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> spans;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_TRUE(intact(blocks[i], static_cast<unsigned char>(i))) << "block " << i;
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(blocks[i].p) % 8, 0u) << "size " << blocks[i].size;
        const auto at = reinterpret_cast<std::uintptr_t>(blocks[i].p);
        spans.emplace_back(at, at + blocks[i].size);
    }
    // Once the half-open spans are sorted by start, checking neighbours is enough to rule out an
    // overlap anywhere. Spans such as [100, 108) and [108, 120) may touch.
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i) ASSERT_LE(spans[i - 1].second, spans[i].first);
    for (const Block& b : blocks) lm::release(b.p, b.size);
}

TEST(ListAllocator, ReleasedBlocksAreReusedInsteadOfGrowingTheSlabs) {
    std::vector<Block> blocks;
    for (int i = 0; i < 20000; ++i) blocks.push_back(fill(1 + i % 40, 1));
    for (const Block& b : blocks) lm::release(b.p, b.size);
    const std::size_t after_first = lm::usage().slab_bytes;
    // Each round asks for the same sizes and counts as the first, after all earlier blocks were
    // released, so the existing slabs must suffice exactly.
    for (int round = 0; round < 20; ++round) {
        blocks.clear();
        for (int i = 0; i < 20000; ++i) blocks.push_back(fill(1 + i % 40, 2));
        for (const Block& b : blocks) lm::release(b.p, b.size);
    }
    EXPECT_EQ(lm::usage().slab_bytes, after_first);
}

TEST(ListAllocator, BlocksAllocatedOnOneThreadAreReleasedOnAnotherAfterItEnded) {
    std::vector<Block> blocks;
    // The producer is joined before the consumer starts, so the shared vector needs no lock.
    std::thread producer([&] {
        for (int i = 0; i < 5000; ++i) blocks.push_back(fill(1 + i % 300, 7));
    });
    producer.join();
    std::thread consumer([&] {
        for (const Block& b : blocks) {
            ASSERT_TRUE(intact(b, 7));
            lm::release(b.p, b.size);
        }
    });
    consumer.join();
    // The released blocks serve the next thread without new slabs.
    const std::size_t slabs = lm::usage().slab_bytes;
    std::thread again([] {
        std::vector<Block> more;
        for (int i = 0; i < 5000; ++i) more.push_back(fill(1 + i % 300, 8));
        for (const Block& b : more) lm::release(b.p, b.size);
    });
    again.join();
    EXPECT_EQ(lm::usage().slab_bytes, slabs);
}

TEST(ListAllocator, ThreadsThatComeAndGoLeaveNoCacheAndNoGrowth) {
    auto churn = [] {
        std::vector<Block> blocks;
        for (int i = 0; i < 3000; ++i) blocks.push_back(fill(1 + i % 64, 3));
        for (const Block& b : blocks) lm::release(b.p, b.size);
    };
    const std::size_t caches_before = lm::usage().thread_caches;
    for (int i = 0; i < 4; ++i) std::thread(churn).join();
    const std::size_t slabs = lm::usage().slab_bytes;
    for (int i = 0; i < 100; ++i) {
        std::thread a(churn), b(churn);
        a.join();
        b.join();
    }
#if !defined(_WIN32)
    EXPECT_EQ(lm::usage().thread_caches, caches_before);
#endif
    // Pairs of threads overlap and can need more than the single threads that set the level, hence
    // the 1 MiB margin. One churn asks for about 97 KB, so 200 threads without reuse would add
    // about 19 MB.
    EXPECT_LE(lm::usage().slab_bytes, slabs + (std::size_t{1} << 20));
}

// Every release reads the header of the block's slab; a block written in the
// header's line would make those reads miss on every other core.
TEST(ListAllocator, NoBlockSharesTheLineOfItsSlabHeader) {
    std::vector<Block> blocks;
    // Enough of each class to start several slabs.
    for (std::size_t size : {8, 16, 24, 64, 100, 1024}) {
        for (std::size_t bytes = 0; bytes < 3 * lm::detail::kSlabBytes; bytes += size) blocks.push_back(fill(size, 1));
    }
    for (const Block& b : blocks) {
        ASSERT_GE(reinterpret_cast<std::uintptr_t>(b.p) % lm::detail::kSlabBytes, 64u) << "size " << b.size;
    }
    for (const Block& b : blocks) lm::release(b.p, b.size);
}

// A thread carves new blocks from pages of its own; one that ends with most
// of its page unused, its blocks still out, leaves the rest to the next
// thread instead of to nobody.
TEST(ListAllocator, ThreadsThatEndWithBlocksOutLeaveTheRestOfTheirPages) {
    constexpr int kThreads = 200;
    constexpr int kKept = 60;
    std::vector<Block> out;
    const std::size_t before = lm::usage().slab_bytes;
    for (int t = 0; t < kThreads; ++t) {
        std::thread([&] {
            for (int i = 0; i < kKept; ++i) out.push_back(fill(8, 2));
        }).join();
    }
    const std::size_t live = out.size() * 8;
    EXPECT_LE(lm::usage().slab_bytes - before, 2 * live + lm::detail::kSlabBytes);
    for (const Block& b : out) {
        ASSERT_TRUE(intact(b, 2));
        lm::release(b.p, b.size);
    }
}

// A slab as another copy of the library would make it: aligned to its
// size, with that copy's tag, and blocks after its header.
struct ForeignSlab {
    ForeignSlab() {
        if (posix_memalign(&memory, lm::detail::kSlabBytes, lm::detail::kSlabBytes) != 0) memory = nullptr;
        auto* header = static_cast<lm::detail::SlabHeader*>(memory);
        header->next = nullptr;
        void* ours = lm::allocate(8);
        header->owner = ~lm::detail::owner_of(ours);
        lm::release(ours, 8);
    }
    ~ForeignSlab() { std::free(memory); }
    unsigned char* block(std::size_t at) { return static_cast<unsigned char*>(memory) + 64 + at; }
    void* memory = nullptr;
};

// A block of another copy's slab is never threaded into this copy's free
// lists, whichever path releases it: it keeps its bytes and is never handed
// out here; each refusal is reported once.
TEST(ListAllocator, BlocksOfAnotherCopyAreRefusedWithAReport) {
    ForeignSlab foreign;
    ASSERT_NE(foreign.memory, nullptr);
    const std::size_t sizes[] = {8, 24, 64, 200, 1024};
    std::size_t at = 0;
    std::vector<Block> theirs;
    for (std::size_t size : sizes) {
        for (int path = 0; path < 2; ++path) {
            Block b{foreign.block(at), size};
            at += size;
            std::memset(b.p, 0x3C, size);
            testing::internal::CaptureStderr();
            if (path == 0) {
                lm::ThreadAccess memory;
                EXPECT_FALSE(memory.accepts(b.p, size));
                memory.release(b.p, size);
                memory.release(b.p, size);
            } else {
                lm::release(b.p, size);
            }
            const std::string report = testing::internal::GetCapturedStderr();
            EXPECT_NE(report.find("did not make"), std::string::npos) << "size " << size;
            EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
            theirs.push_back(b);
        }
    }
    std::vector<Block> ours;
    for (int i = 0; i < 4000; ++i) ours.push_back(fill(sizes[i % 5], 9));
    for (const Block& b : theirs) {
        EXPECT_TRUE(intact(b, 0x3C)) << "size " << b.size;
        for (const Block& o : ours) ASSERT_NE(o.p, b.p) << "a refused block was handed out";
    }
    lm::ThreadAccess memory;
    for (const Block& b : ours) {
        EXPECT_TRUE(memory.accepts(b.p, b.size));
        lm::release(b.p, b.size);
    }
}

TEST(ListAllocator, ForkWhileOtherThreadsAllocateGivesAWorkingChild) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' own allocators (GCC 12's) may be left locked in a
    // child forked from a busy multi-threaded process.
    GTEST_SKIP() << "fork from many threads is not supported by the sanitizer's allocator";
#endif
    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    for (int t = 0; t < 3; ++t) {
        busy.emplace_back([&] {
            while (!stop.load()) {
                std::vector<Block> blocks;
                for (int i = 0; i < 200; ++i) blocks.push_back(fill(1 + i % 100, 4));
                for (const Block& b : blocks) lm::release(b.p, b.size);
            }
        });
    }
    for (int i = 0; i < 30; ++i) {
        // The child keeps only the forking thread, so a lock held by a busy thread at that moment
        // would have no owner left to release it.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A lock inherited held would hang here; the alarm turns that
            // into a failure.
            alarm(20);
            // Static storage spares the child a vector, so its block records need no other
            // allocator.
            static Block blocks[2000];
            for (int k = 0; k < 2000; ++k) blocks[k] = fill(1 + k % 200, 5);
            for (const Block& b : blocks) {
                // _exit skips the exit handlers and buffered output copied from the parent. Code 3
                // marks damaged bytes; a death by the alarm is a signal, not an exit, so the
                // parent's WIFEXITED check rejects it.
                if (!intact(b, 5)) _exit(3);
                lm::release(b.p, b.size);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    // The busy threads loop until they see this flag, so it must be set before the joins.
    stop = true;
    for (std::thread& t : busy) t.join();
}

}  // namespace
