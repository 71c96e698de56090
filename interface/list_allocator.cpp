// Size classes, slabs, thread caches and their release at thread end, at
// fork and at unload.
#include "interface/list_allocator.hpp"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#if defined(_WIN32)
#include <malloc.h>
#endif

#include "engine/cut/thread_end_hook.hpp"

#if !defined(MORVIK_PLAIN_MALLOC) && !defined(_WIN32)
#include <pthread.h>
#define MORVIK_FORK_HOOK 1
#endif

namespace morvik::list_memory {

#if defined(MORVIK_PLAIN_MALLOC)

namespace detail {
HeapGone heap_gone;
ClassLists idle_lists{};
}  // namespace detail

void* allocate(std::size_t size) { return std::malloc(size); }
void release(void* block, std::size_t) { std::free(block); }
ThreadAccess::ThreadAccess() : lists_(&detail::idle_lists) { (void)refused_; }
bool ThreadAccess::accepts(const void*, std::size_t) { return true; }
void* ThreadAccess::allocate_slow(std::size_t size) { return std::malloc(size); }
void ThreadAccess::release_slow(void* block, std::size_t) { std::free(block); }
void ThreadAccess::drain(std::size_t) {}
void* adopt(void* malloc_block, std::size_t size) { return std::realloc(malloc_block, size); }
Usage usage() { return Usage{0, 0}; }

#else

namespace detail {
// Once set, a call that still comes in (another thread while the process
// exits) is served by malloc, and its release, which cannot tell such a
// block from a slab's, does nothing.
HeapGone heap_gone;
ClassLists idle_lists{};
}  // namespace detail

namespace {

using detail::FreeBlock;
using detail::kClassCount;
using detail::kSlabBytes;
using detail::SlabHeader;

// The classes are those of detail::kClassCount. Larger blocks go to malloc.
constexpr std::size_t kLargestClass = 1024;

constexpr std::size_t class_of(std::size_t size) {
    if (size <= 64) return (size + 7) / 8 - 1;
    if (size <= 256) return 8 + (size - 65) / 32;
    return 14 + (size - 257) / 128;
}

constexpr std::size_t class_size(std::size_t c) {
    if (c < 8) return 8 * (c + 1);
    if (c < 14) return 64 + 32 * (c - 7);
    return 256 + 128 * (c - 13);
}

static_assert(class_of(kLargestClass) == kClassCount - 1);
// The inline paths of ThreadAccess find these classes as (size - 1) / 8.
static_assert(class_of(detail::kInlineLargest) == (detail::kInlineLargest - 1) / 8);
static_assert(class_size(class_of(detail::kInlineLargest)) == detail::kInlineLargest);
static_assert(class_size(kClassCount - 1) == kLargestClass);

// A thread keeps at most this many free blocks of one class, and at most
// this many bytes of one class; past that, half go back to the shared
// lists. A refill carves a batch.
constexpr std::uint32_t kCacheBlocks = 512;
constexpr std::size_t kCacheBytesPerClass = std::size_t{32} << 10;
constexpr std::uint32_t kRefillBlocks = 64;
constexpr std::size_t kLineBytes = 64;
// A run ends on a page: the hardware fetches the lines next to those a
// thread reads (within a page), and those had better be the thread's own.
constexpr std::size_t kPageBytes = 4096;
static_assert(kSlabBytes % kPageBytes == 0);
// The shared lists of a class keep this many chains apart (below); more are
// joined to the last one.
constexpr std::size_t kChains = 32;

// Memory for a slab, aligned to its size; null when memory is exhausted.
SlabHeader* new_slab() {
#if defined(_WIN32)
    return static_cast<SlabHeader*>(_aligned_malloc(kSlabBytes, kSlabBytes));
#else
    void* slab = nullptr;
    return posix_memalign(&slab, kSlabBytes, kSlabBytes) == 0 ? static_cast<SlabHeader*>(slab) : nullptr;
#endif
}

void free_slab(SlabHeader* slab) {
#if defined(_WIN32)
    _aligned_free(slab);
#else
    std::free(slab);
#endif
}

// The rest of a run: the blocks of a class that a thread carves, one batch
// at a time, from memory that no other thread carves from.
struct Run {
    char* at;
    char* end;
};

struct ThreadCache : detail::ClassLists {
    ThreadCache* prev;
    ThreadCache* next;
    Run runs[kClassCount];
};

// A zeroed cache on cache lines of its own; null when memory is exhausted.
ThreadCache* new_thread_cache() {
    static_assert(sizeof(ThreadCache) % kLineBytes == 0);
#if defined(_WIN32)
    void* memory = _aligned_malloc(sizeof(ThreadCache), kLineBytes);
#else
    void* memory = nullptr;
    if (posix_memalign(&memory, kLineBytes, sizeof(ThreadCache)) != 0) memory = nullptr;
#endif
    if (memory) std::memset(memory, 0, sizeof(ThreadCache));
    return static_cast<ThreadCache*>(memory);
}

void free_thread_cache(ThreadCache* cache) {
#if defined(_WIN32)
    _aligned_free(cache);
#else
    std::free(cache);
#endif
}

constexpr std::uint32_t cache_limit(std::size_t c) {
    const std::size_t by_bytes = kCacheBytesPerClass / class_size(c);
    return static_cast<std::uint32_t>(by_bytes < kCacheBlocks ? by_bytes : kCacheBlocks);
}

// class_of and cache_limit as tables: one load each on the paths taken for
// every word.
struct ClassTables {
    std::uint8_t class_of_size[kLargestClass + 1];
    std::uint32_t limit[kClassCount];
    constexpr ClassTables() : class_of_size(), limit() {
        for (std::size_t size = 1; size <= kLargestClass; ++size) {
            class_of_size[size] = static_cast<std::uint8_t>(class_of(size));
        }
        for (std::size_t c = 0; c < kClassCount; ++c) limit[c] = cache_limit(c);
    }
};
constexpr ClassTables kTables;
// The inline release keeps as many blocks of each of its classes as give().
static_assert([] {
    for (std::size_t c = 0; c <= class_of(detail::kInlineLargest); ++c) {
        if (cache_limit(c) != detail::kInlineCacheBlocks) return false;
    }
    return true;
}());

void thread_ended(void* cache);

// The state every thread shares, behind one lock. Its destructor runs when
// the library is unloaded (or the process exits) and gives everything back.
//
// Blocks move between threads only as whole chains: the free list of a class
// that a thread gave back (at its end, or half of it when it had too many)
// goes whole to the next thread that runs out. New blocks come from runs:
// each thread carves its own, whole pages of a slab (the first after the
// slab's header line), and the rest of a run of a thread that ended goes
// whole to another. So a cache line's blocks are in one thread's hands, and
// threads that write words into their own blocks do not take lines from
// each other, also after other threads have ended.
class alignas(64) SharedHeap {
public:
    SharedHeap() : thread_end_(thread_ended) {
        // A fork while another thread holds the lock would leave it held
        // for good in the child; the lock is taken across the fork instead.
        // glibc drops these handlers when the library is unloaded.
#if MORVIK_FORK_HOOK
        pthread_atfork([] { heap().mutex_.lock(); }, [] { heap().mutex_.unlock(); },
                       [] { heap().mutex_.unlock(); });
#endif
    }

    ~SharedHeap() {
        std::lock_guard<std::mutex> lock(mutex_);
        detail::heap_gone.value.store(true, std::memory_order_relaxed);
        // No thread-end call may reach this library once it is gone.
        thread_end_.stop();
        while (caches_) {
            ThreadCache* next = caches_->next;
            free_thread_cache(caches_);
            caches_ = next;
        }
        while (slabs_) {
            SlabHeader* next = slabs_->next;
            free_slab(slabs_);
            slabs_ = next;
        }
    }

#if MORVIK_FORK_HOOK
    static SharedHeap& heap();
#endif

    // The tag of this copy of the library: the heap's address, which no
    // other copy loaded at the same time shares, mixed so that stray
    // memory is unlikely to hold it.
    std::uintptr_t tag() const {
        return reinterpret_cast<std::uintptr_t>(this) ^ static_cast<std::uintptr_t>(0x6d6f7276696b5db9ull);
    }

    // A new cache for the calling thread, registered so that unloading
    // frees it even if the thread never ends; null when out of memory.
    ThreadCache* new_cache() {
        ThreadCache* cache = new_thread_cache();
        if (!cache) return nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        cache->owner = tag();
        cache->inline_largest = detail::kInlineLargest;
        cache->next = caches_;
        if (caches_) caches_->prev = cache;
        caches_ = cache;
        ++cache_count_;
        thread_end_.arm(cache);
        return cache;
    }

    // Moves every list of a cache, each whole, to the shared lists and frees
    // the cache.
    void retire_cache(ThreadCache* cache) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t c = 0; c < kClassCount; ++c) {
            if (cache->head[c]) push_chain(c, cache->head[c], cache->count[c]);
            const Run& run = cache->runs[c];
            // What cannot be kept is lost until the library is unloaded.
            if (run.end - run.at >= static_cast<std::ptrdiff_t>(class_size(c)) && spare_run_count_[c] < kChains) {
                spare_runs_[c][spare_run_count_[c]++] = run;
            }
        }
        if (cache->prev) cache->prev->next = cache->next;
        else caches_ = cache->next;
        if (cache->next) cache->next->prev = cache->prev;
        --cache_count_;
        free_thread_cache(cache);
    }

    // Fills the (empty) list of class c of the cache: with the last chain
    // given back, else with a batch carved from the thread's run; false when
    // memory is exhausted.
    bool refill(ThreadCache& cache, std::size_t c) {
        const std::size_t size = class_size(c);
        std::lock_guard<std::mutex> lock(mutex_);
        if (chain_count_[c] > 0) {
            const Chain chain = chains_[c][--chain_count_[c]];
            cache.head[c] = chain.head;
            cache.count[c] = chain.count;
            return true;
        }
        Run& run = cache.runs[c];
        std::uint32_t moved = 0;
        while (moved < kRefillBlocks) {
            if (run.end - run.at < static_cast<std::ptrdiff_t>(size)) {
                if (!new_run(run, c)) break;
                continue;
            }
            auto* b = reinterpret_cast<FreeBlock*>(run.at);
            run.at += size;
            b->next = cache.head[c];
            cache.head[c] = b;
            ++moved;
        }
        cache.count[c] += moved;
        return moved > 0;
    }

    // Gives half of the cache's blocks of class c back to the shared lists,
    // as one chain.
    void drain(ThreadCache& cache, std::size_t c) {
        const std::uint32_t keep = cache.count[c] / 2;
        const std::uint32_t given = cache.count[c] - keep;
        FreeBlock* first = cache.head[c];
        FreeBlock* last = first;
        for (std::uint32_t i = 1; i < given; ++i) last = last->next;
        cache.head[c] = last->next;
        cache.count[c] = keep;
        last->next = nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        push_chain(c, first, given);
    }

    void give_back(FreeBlock* b, std::size_t c) {
        b->next = nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        push_chain(c, b, 1);
    }

    Usage usage() {
        std::lock_guard<std::mutex> lock(mutex_);
        return Usage{slab_bytes_, cache_count_};
    }

private:
    // A null-terminated free list of `count` blocks of one class.
    struct Chain {
        FreeBlock* head;
        std::uint32_t count;
    };

    // A run of class c for a thread: the rest of one of a thread that ended,
    // else whole pages enough for a batch from the current slab of the
    // class, else the rest of that slab; false when memory is exhausted.
    // With the lock held.
    bool new_run(Run& run, std::size_t c) {
        if (spare_run_count_[c] > 0) {
            run = spare_runs_[c][--spare_run_count_[c]];
            return true;
        }
        const std::size_t size = class_size(c);
        if (carve_end_[c] - carve_[c] < static_cast<std::ptrdiff_t>(size)) {
            SlabHeader* slab = new_slab();
            if (!slab) return false;
            slab->next = slabs_;
            slab->owner = tag();
            slabs_ = slab;
            slab_bytes_ += kSlabBytes;
            carve_[c] = reinterpret_cast<char*>(slab) + sizeof(SlabHeader);
            carve_end_[c] = reinterpret_cast<char*>(slab) + kSlabBytes;
        }
        const std::uintptr_t want = reinterpret_cast<std::uintptr_t>(carve_[c]) + kRefillBlocks * size;
        const std::uintptr_t page_end = (want + kPageBytes - 1) & ~std::uintptr_t{kPageBytes - 1};
        const std::uintptr_t slab_end = reinterpret_cast<std::uintptr_t>(carve_end_[c]);
        run.at = carve_[c];
        run.end = carve_[c] = reinterpret_cast<char*>(page_end < slab_end ? page_end : slab_end);
        return true;
    }

    // Adds a list (null-terminated) to the shared lists of class c; with the
    // lock held.
    void push_chain(std::size_t c, FreeBlock* head, std::uint32_t count) {
        if (chain_count_[c] < kChains) {
            chains_[c][chain_count_[c]++] = Chain{head, count};
            return;
        }
        Chain& last = chains_[c][kChains - 1];
        FreeBlock* tail = head;
        while (tail->next) tail = tail->next;
        tail->next = last.head;
        last.head = head;
        last.count += count;
    }

    std::mutex mutex_;
    Chain chains_[kClassCount][kChains] = {};
    std::size_t chain_count_[kClassCount] = {};
    Run spare_runs_[kClassCount][kChains] = {};
    std::size_t spare_run_count_[kClassCount] = {};
    // The part of the current slab of each class that no run has yet.
    char* carve_[kClassCount] = {};
    char* carve_end_[kClassCount] = {};
    SlabHeader* slabs_ = nullptr;
    ThreadCache* caches_ = nullptr;
    std::size_t slab_bytes_ = 0;
    std::size_t cache_count_ = 0;
    ThreadEndHook thread_end_;
};

SharedHeap shared_heap;
#if MORVIK_FORK_HOOK
SharedHeap& SharedHeap::heap() { return shared_heap; }
#endif

// A plain pointer, so that the thread-local has no destructor of its own to
// register (one would keep the library from being unloaded); the thread-end
// hook releases the cache instead.
thread_local ThreadCache* this_thread_cache = nullptr;

void thread_ended(void* cache) {
    this_thread_cache = nullptr;
    shared_heap.retire_cache(static_cast<ThreadCache*>(cache));
}

ThreadCache* cache_of_this_thread() {
    ThreadCache* cache = this_thread_cache;
    if (!cache) this_thread_cache = cache = shared_heap.new_cache();
    return cache;
}

void* take(ThreadCache* cache, std::size_t size) {
    if (size > kLargestClass || detail::heap_gone.value.load(std::memory_order_relaxed)) return std::malloc(size);
    if (!cache) return nullptr;
    const std::size_t c = kTables.class_of_size[size];
    if (!cache->head[c] && !shared_heap.refill(*cache, c)) return nullptr;
    FreeBlock* b = cache->head[c];
    cache->head[c] = b->next;
    --cache->count[c];
    return b;
}

// A block of another copy of the library, which must not go into this
// copy's lists: that copy still counts it as handed out, and would hand it
// out again or free its slab under this copy's blocks. It is left alone,
// with a report. Refusing costs one leaked block of the other copy, which
// goes with its slab; ending the host would cost far more.
void refuse(bool& reported) {
    if (reported) return;
    reported = true;
    std::fputs("morvik: a list or string that this copy of the library did not make was released; it is left "
               "as it was (released through another copy of the library?)\n",
               stderr);
}

// Whether a block of `size` bytes from allocate() is one of this copy's, or
// one the allocator does not keep (malloc blocks).
bool is_ours(const void* block, std::size_t size) {
    return !block || size > kLargestClass || detail::heap_gone.value.load(std::memory_order_relaxed) ||
           detail::owner_of(block) == shared_heap.tag();
}

// false when the block was refused.
bool give(ThreadCache* cache, void* block, std::size_t size) {
    if (!block) return true;
    if (size > kLargestClass) {
        std::free(block);
        return true;
    }
    if (detail::heap_gone.value.load(std::memory_order_relaxed)) return true;
    if (!is_ours(block, size)) return false;
    const std::size_t c = kTables.class_of_size[size];
    auto* b = static_cast<FreeBlock*>(block);
    if (!cache) {
        // No memory for a cache: the block goes straight to the shared list.
        shared_heap.give_back(b, c);
        return true;
    }
    b->next = cache->head[c];
    cache->head[c] = b;
    if (++cache->count[c] > kTables.limit[c]) shared_heap.drain(*cache, c);
    return true;
}

}  // namespace

void* allocate(std::size_t size) { return take(cache_of_this_thread(), size); }
void release(void* block, std::size_t size) {
    bool reported = false;
    if (!give(cache_of_this_thread(), block, size)) refuse(reported);
}

ThreadAccess::ThreadAccess() {
    ThreadCache* cache = cache_of_this_thread();
    lists_ = cache ? static_cast<detail::ClassLists*>(cache) : &detail::idle_lists;
}
// The thread's cache behind an access, null when it has none.
static ThreadCache* cache_of(detail::ClassLists* lists) {
    return lists == &detail::idle_lists ? nullptr : static_cast<ThreadCache*>(lists);
}
void* ThreadAccess::allocate_slow(std::size_t size) { return take(cache_of(lists_), size); }
void ThreadAccess::release_slow(void* block, std::size_t size) {
    if (!give(cache_of(lists_), block, size)) refuse(refused_);
}
bool ThreadAccess::accepts(const void* block, std::size_t size) {
    if (is_ours(block, size)) return true;
    refuse(refused_);
    return false;
}
void ThreadAccess::drain(std::size_t c) { shared_heap.drain(*static_cast<ThreadCache*>(lists_), c); }

void* adopt(void* malloc_block, std::size_t size) {
    if (size > kLargestClass || detail::heap_gone.value.load(std::memory_order_relaxed)) {
        return std::realloc(malloc_block, size);
    }
    void* block = allocate(size);
    if (!block) return nullptr;
    std::memcpy(block, malloc_block, size);
    std::free(malloc_block);
    return block;
}

Usage usage() { return shared_heap.usage(); }

#endif

}  // namespace morvik::list_memory
