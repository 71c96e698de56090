// A call made when a thread ends, for memory the library keeps per thread.
// A thread_local with a destructor would keep a loaded library from being
// unloaded (glibc holds the library for as long as such a thread lives), so
// the per-thread state is a plain thread_local pointer and this hook frees
// it. Stopping the hook (the library's unload) ends every such call.
#pragma once

#if !defined(_MSC_VER)
#include <pthread.h>
#define MORVIK_HAS_THREAD_END_HOOK 1
#endif

namespace morvik {

class ThreadEndHook {
public:
    explicit ThreadEndHook(void (*on_end)(void* value)) {
#if MORVIK_HAS_THREAD_END_HOOK
        ready_ = pthread_key_create(&key_, on_end) == 0;
#else
        (void)on_end;  // Without the hook, per-thread memory lasts until unload.
#endif
    }
    ~ThreadEndHook() { stop(); }
    ThreadEndHook(const ThreadEndHook&) = delete;
    ThreadEndHook& operator=(const ThreadEndHook&) = delete;

    // on_end(value) will be called when the calling thread ends (value is
    // not null).
    void arm(void* value) {
#if MORVIK_HAS_THREAD_END_HOOK
        if (ready_) pthread_setspecific(key_, value);
#else
        (void)value;
#endif
    }

    // No call after this one returns; also for threads already armed.
    void stop() {
#if MORVIK_HAS_THREAD_END_HOOK
        if (ready_) pthread_key_delete(key_);
        ready_ = false;
#endif
    }

private:
#if MORVIK_HAS_THREAD_END_HOOK
    pthread_key_t key_{};
    bool ready_ = false;
#endif
};

}  // namespace morvik
