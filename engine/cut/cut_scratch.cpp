// The per-thread pool of cut scratches: a plain thread_local list of idle
// scratches, every scratch also entered in one process-wide registry so that
// unloading the library frees the scratches of threads still alive.
#include "engine/cut/cut_scratch.hpp"

#include <atomic>
#include <mutex>
#include <new>

#include "engine/cut/thread_end_hook.hpp"
#include "engine/support/before_fork.hpp"

namespace morvik {
namespace {

// Room a thread keeps between calls, per part: enough for a long paragraph;
// a longer text allocates what it needs and gives it back afterwards.
constexpr std::size_t kKeptRouteEntries = std::size_t{1} << 14;
constexpr std::size_t kKeptHmmChars = std::size_t{1} << 14;

// The idle scratches of one thread, and its place in the registry.
struct ThreadPool {
    CutScratch* idle = nullptr;
    ThreadPool* prev = nullptr;
    ThreadPool* next = nullptr;
};

void free_pool(ThreadPool* pool) {
    while (CutScratch* s = pool->idle) {
        pool->idle = s->next_idle;
        delete s;
    }
    delete pool;
}

void thread_ended(void* pool);

class Registry {
public:
    Registry() : thread_end_(thread_ended) {}
    ~Registry() {
        std::lock_guard<std::mutex> lock(mutex_);
        gone.store(true, std::memory_order_relaxed);
        thread_end_.stop();
        while (pools_) {
            ThreadPool* next = pools_->next;
            free_pool(pools_);
            pools_ = next;
        }
    }

    // A new, registered pool for the calling thread; null when out of memory.
    ThreadPool* new_pool() {
        auto* pool = new (std::nothrow) ThreadPool;
        if (!pool) return nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        pool->next = pools_;
        if (pools_) pools_->prev = pool;
        pools_ = pool;
        thread_end_.arm(pool);
        return pool;
    }

    // Set once the pools are freed: a cut that still comes (another thread
    // while the process exits, a static destructor of the host) works on a
    // scratch of its own.
    static inline std::atomic<bool> gone{false};

    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

    void retire(ThreadPool* pool) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (pool->prev) pool->prev->next = pool->next;
            else pools_ = pool->next;
            if (pool->next) pool->next->prev = pool->prev;
        }
        free_pool(pool);
    }

private:
    std::mutex mutex_;
    ThreadPool* pools_ = nullptr;
    ThreadEndHook thread_end_;
};

Registry registry;

// A fork while another thread holds the registry's lock would leave it held
// for good in the child; it is taken across the fork instead.
const bool registry_held_across_fork = [] {
    at_fork([] { registry.lock(); }, [] { registry.unlock(); }, [] { registry.unlock(); });
    return true;
}();

// Plain pointer: see ThreadEndHook.
thread_local ThreadPool* this_thread_pool = nullptr;

void thread_ended(void* pool) {
    this_thread_pool = nullptr;
    registry.retire(static_cast<ThreadPool*>(pool));
}

template <class Array>
void empty_and_cap(Array& v, std::size_t kept) {
    if (v.capacity() > kept) {
        v = Array();
    } else {
        v.clear();
    }
}

}  // namespace

void CutScratch::reset() {
    empty_and_cap(word_lengths, kKeptRouteEntries);
    empty_and_cap(word_records, kKeptRouteEntries);
    empty_and_cap(near_scores, kKeptRouteEntries);
    empty_and_cap(char_slots, kKeptRouteEntries);
    empty_and_cap(char_ends, kKeptRouteEntries);
    empty_and_cap(hmm.prev_states, kKeptHmmChars);
}

ScratchLease::ScratchLease() : pooled_(true) {
    if (Registry::gone.load(std::memory_order_relaxed)) {
        scratch_ = new CutScratch;
        pooled_ = false;
        return;
    }
    ThreadPool* pool = this_thread_pool;
    if (!pool) this_thread_pool = pool = registry.new_pool();
    if (pool && pool->idle) {
        scratch_ = pool->idle;
        pool->idle = scratch_->next_idle;
        scratch_->next_idle = nullptr;
        return;
    }
    scratch_ = new CutScratch;
    pooled_ = pool != nullptr;
}

ScratchLease::~ScratchLease() {
    ThreadPool* pool = this_thread_pool;
    if (!pooled_ || !pool || Registry::gone.load(std::memory_order_relaxed)) {
        delete scratch_;
        return;
    }
    scratch_->reset();
    scratch_->next_idle = pool->idle;
    pool->idle = scratch_;
}

}  // namespace morvik
