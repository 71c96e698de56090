// The allocator of the blocks that the C interface hands out: word blocks,
// element arrays and list headers. Small blocks come from size classes
// carved out of slabs, with a cache per thread, so that a cut returning
// thousands of words does not pay malloc and free for each one; larger
// blocks go to malloc. It never replaces the process's malloc.
//
// The caller gives the size back on release (every block's size follows
// from the record that holds it), so blocks carry no header. A block may be
// released on any thread, also after the thread that allocated it has
// ended. A thread's cache is flushed when the thread ends; everything the
// allocator holds is released when the library is unloaded, so no block may
// be used or released after that.
//
// While each thread releases the blocks it took, the blocks of a cache line
// stay in one thread's hands, and new blocks come from pages of the thread's
// own (see SharedHeap): threads that write into blocks sharing a line would
// take the line from each other's cores on every word.
//
// Two copies of the library may be loaded at once (from two paths, or by
// dlmopen), each with its own allocator. A block that lies in none of this
// copy's slabs (of a list freed through the other copy) is refused: its
// release does nothing but a report on standard error, and it stays the
// other copy's. Each slab is aligned to its size and starts with the tag of
// the copy that made it, so that a release finds a block's owner with one
// load. A list asks first whether its header is this copy's (accepts), so
// that a list of the other copy is left whole, its malloc blocks too.
//
// Built with MORVIK_PLAIN_MALLOC, allocate and release are malloc and free,
// so that memory checkers see every block.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace morvik::list_memory {

// A block of `size` bytes (size > 0), aligned to 8 bytes (enough for every
// record of the C interface), or null when memory is exhausted.
void* allocate(std::size_t size);

// Releases a block from allocate(size) with the same size. A block of
// another copy of the library is refused (see above).
void release(void* block, std::size_t size);

namespace detail {

// Free blocks, linked through their first bytes.
struct FreeBlock {
    FreeBlock* next;
};

// Slabs are taken in this size and aligned to it; a class carves its
// blocks from its current slab front to back, after the header.
inline constexpr std::size_t kSlabBytes = std::size_t{64} << 10;

// The first bytes of every slab, a cache line of their own: every release
// reads them, and blocks written by some thread must not share their line.
struct alignas(64) SlabHeader {
    SlabHeader* next;
    // The tag of the copy of the library that made the slab.
    std::uintptr_t owner;
};

// The owner of a block of a slab, or of one that would be if it were in a
// slab of any copy of the library.
inline std::uintptr_t owner_of(const void* block) {
    return reinterpret_cast<const SlabHeader*>(reinterpret_cast<std::uintptr_t>(block) & ~(kSlabBytes - 1))->owner;
}

// Classes of 8 to 64 bytes in steps of 8 (most words are 3 to 12 bytes),
// then steps of 32 to 256 and of 128 to 1024.
inline constexpr std::size_t kClassCount = 8 + 6 + 6;
// The classes up to this size are taken and given back inline (below):
// nearly every word block falls in them, and the call, the size-class
// table and the checks of the general path cost more than the block.
inline constexpr std::size_t kInlineLargest = 64;
// What a thread keeps of each of those classes before it gives half back.
inline constexpr std::uint32_t kInlineCacheBlocks = 512;

// The free lists of a thread's cache, one per class, and the tag of this
// copy of the library. Each cache has cache lines of its own.
struct alignas(64) ClassLists {
    FreeBlock* head[kClassCount];
    std::uint32_t count[kClassCount];
    std::uintptr_t owner;
    // kInlineLargest, or 0 in idle_lists: the one compare of the inline
    // paths both bounds the size and tells a cache from none.
    std::size_t inline_largest;
};

// The lists of a ThreadAccess without a cache (built with
// MORVIK_PLAIN_MALLOC, or out of memory for one): all empty, and no size
// is inline, so that every call takes the slow path.
extern ClassLists idle_lists;

// Set once the allocator has given its memory back (the library is being
// unloaded or the process is exiting); no cache may be touched from then on.
// Read on every allocation, written once: a cache line of its own, which no
// lock or list shares.
struct alignas(64) HeapGone {
    std::atomic<bool> value{false};
};
extern HeapGone heap_gone;

}  // namespace detail

// The calling thread's cache, looked up once for a run of allocations or
// releases (a whole list) instead of once per block: a thread-local of a
// shared library costs a call to reach. Use it on the thread that made it.
class ThreadAccess {
public:
    ThreadAccess();

    void* allocate(std::size_t size) {
        if (void* b = allocate_inline(size)) return b;
        return allocate_slow(size);
    }

    // A block from the cache's inline classes, or null (also for a size of
    // 0) when allocate() has to take its slow path.
    void* allocate_inline(std::size_t size) {
        if (size - 1 < lists_->inline_largest && !detail::heap_gone.value.load(std::memory_order_relaxed)) {
            return pop(lists_, size);
        }
        return nullptr;
    }

    void release(void* block, std::size_t size) {
        if (block && size - 1 < lists_->inline_largest && !detail::heap_gone.value.load(std::memory_order_relaxed) &&
            detail::owner_of(block) == lists_->owner) {
            const std::size_t c = (size - 1) >> 3;
            auto* b = static_cast<detail::FreeBlock*>(block);
            b->next = lists_->head[c];
            lists_->head[c] = b;
            if (++lists_->count[c] > detail::kInlineCacheBlocks) drain(c);
            return;
        }
        release_slow(block, size);
    }

    // Whether a block from allocate(size) is this copy's; false, with the
    // report of a refused block, when it lies in another copy's slab.
    bool accepts(const void* block, std::size_t size);

    // The release of a whole list as one run: what holds for every block of
    // it (a cache, the heap still there) is asked once by begin_run(), and
    // the cache limit once by end_run(), not for each block. Between them,
    // blocks go back by release_in_run(); if begin_run() is false, by
    // release().
    bool begin_run() const {
        return lists_->inline_largest != 0 && !detail::heap_gone.value.load(std::memory_order_relaxed);
    }

    // The lists and the tag are passed in from locals of the caller's loop,
    // where they stay in registers.
    void release_in_run(detail::ClassLists* lists, std::uintptr_t owner, void* block, std::size_t size) {
        if (size - 1 < detail::kInlineLargest && detail::owner_of(block) == owner) {
            const std::size_t c = (size - 1) >> 3;
            auto* b = static_cast<detail::FreeBlock*>(block);
            b->next = lists->head[c];
            lists->head[c] = b;
            ++lists->count[c];
            return;
        }
        release_slow(block, size);
    }
    detail::ClassLists* run_lists() const { return lists_; }

    // The allocation of a whole list as one run, as its release: whether
    // there is a cache and the heap is still there is asked once, by
    // allocation_run(), and the blocks of the inline classes are taken by
    // allocate_in_run() from the lists it gives, or null when allocate()
    // has to serve the block. Without a cache the lists are those of
    // idle_lists, all empty, so that allocate() serves every block.
    detail::ClassLists* allocation_run() const { return begin_run() ? lists_ : &detail::idle_lists; }
    static void* allocate_in_run(detail::ClassLists* lists, std::size_t size) {
        return size - 1 < detail::kInlineLargest ? pop(lists, size) : nullptr;
    }

    // A list longer than the cache holds may leave a class far past its
    // limit: halved until it is under.
    void end_run() {
        for (std::size_t c = 0; c < detail::kInlineLargest / 8; ++c) {
            while (lists_->count[c] > detail::kInlineCacheBlocks) drain(c);
        }
    }

private:
    // The head block of size's class in `lists`, taken off, or null when
    // the class is empty; size is within the inline classes.
    static void* pop(detail::ClassLists* lists, std::size_t size) {
        const std::size_t c = (size - 1) >> 3;
        detail::FreeBlock* b = lists->head[c];
        if (!b) return nullptr;
        lists->head[c] = b->next;
        --lists->count[c];
        return b;
    }
    void* allocate_slow(std::size_t size);
    void release_slow(void* block, std::size_t size);
    void drain(std::size_t c);

    // The thread's cache, or detail::idle_lists when there is none.
    detail::ClassLists* lists_;
    // Whether a block was refused through this access: one report for a
    // whole list.
    bool refused_ = false;
};

// Turns a malloc block whose first `size` bytes (size > 0) are used into a
// block that release(…, size) takes: the same block, shrunk, when it is
// large, else a copy (the malloc block is freed). Null when memory is
// exhausted (the malloc block is then still the caller's). A list whose
// length is known only at its end grows in a malloc block, which realloc
// can grow without copying.
void* adopt(void* malloc_block, std::size_t size);

// What the allocator holds (for tests): bytes in slabs, and thread caches
// alive.
struct Usage {
    std::size_t slab_bytes;
    std::size_t thread_caches;
};
Usage usage();

}  // namespace morvik::list_memory
