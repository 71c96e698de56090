// Loads and unloads a module that holds the list allocator many times, with
// threads that used it still alive across each unload and ending after it:
// the process must not grow, and no thread's end may call into the unloaded
// module. With --library the module is the library itself, and the work is
// cuts through its C interface (list blocks, thread caches, cut scratch).
//   list_allocator_unload MODULE
//   list_allocator_unload --library LIBRARY
#include <dlfcn.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <string>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "sanitizer_build.hpp"

namespace {

long long resident_kb() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

using Churn = int (*)(int);

// The library's exports the --library work uses, declared here so that the
// library is only ever reached through dlsym.
struct Words {
    void* words;
    std::uint64_t len;
};
using Empty = void* (*)();
using Cut = Words* (*)(const void*, const char*, std::uint64_t, bool);
using WordsFree = void (*)(Words*);
using Free = void (*)(void*);

bool library_mode = false;
Empty morvik_empty_fn;
Cut morvik_cut_fn;
WordsFree morvik_words_free_fn;
Free morvik_free_fn;

// `blocks` blocks' worth of work in the loaded module.
int work(Churn churn, int blocks) {
    if (!library_mode) return churn(blocks);
    void* segmenter = morvik_empty_fn();
    if (!segmenter) return 1;
    std::string text;
    for (int i = 0; i < blocks / 20; ++i) text += "中文分词abc，";
    for (int i = 0; i < 4; ++i) {
        Words* words = morvik_cut_fn(segmenter, text.data(), text.size(), i % 2 == 0);
        if (!words || words->len == 0) return 1;
        morvik_words_free_fn(words);
    }
    morvik_free_fn(segmenter);
    return 0;
}

// One load: work on this thread and on two threads that stay alive until
// the module is gone.
bool cycle(const char* path) {
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "dlopen: %s\n", dlerror());
        return false;
    }
    Churn churn = nullptr;
    if (library_mode) {
        morvik_empty_fn = reinterpret_cast<Empty>(dlsym(module, "morvik_empty"));
        morvik_cut_fn = reinterpret_cast<Cut>(dlsym(module, "morvik_cut"));
        morvik_words_free_fn = reinterpret_cast<WordsFree>(dlsym(module, "morvik_words_free"));
        morvik_free_fn = reinterpret_cast<Free>(dlsym(module, "morvik_free"));
        if (!morvik_empty_fn || !morvik_cut_fn || !morvik_words_free_fn || !morvik_free_fn) return false;
    } else {
        churn = reinterpret_cast<Churn>(dlsym(module, "probe_churn"));
        if (!churn) return false;
    }
    if (work(churn, 20000) != 0) return false;
    std::mutex m;
    std::condition_variable cv;
    int used = 0;
    bool unloaded = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            const int rc = work(churn, 5000);
            std::unique_lock<std::mutex> lock(m);
            if (rc == 0) ++used;
            cv.notify_all();
            cv.wait(lock, [&] { return unloaded; });
        });
    }
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return used == 2; });
    }
    if (dlclose(module) != 0) return false;
    // Where the module stays mapped (a runtime that pins it), the thread
    // ends below cannot reach unloaded code; say so once.
    static bool told = false;
    if (void* still = dlopen(path, RTLD_NOW | RTLD_NOLOAD)) {
        if (!told) std::fprintf(stderr, "note: %s stays loaded after dlclose\n", path);
        told = true;
        dlclose(still);
    }
    {
        std::lock_guard<std::mutex> lock(m);
        unloaded = true;
    }
    cv.notify_all();
    for (std::thread& t : threads) t.join();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
#if MORVIK_UNDER_SANITIZER
    // A sanitizer keeps freed memory in quarantine: the process grows
    // whatever the library gives back.
    std::puts("skipped: built with a sanitizer");
    return 77;
#endif
    const char* path = argc == 2 ? argv[1] : nullptr;
    if (argc == 3 && std::string(argv[1]) == "--library") {
        library_mode = true;
        path = argv[2];
    }
    if (!path) {
        std::fprintf(stderr, "usage: list_allocator_unload MODULE | --library LIBRARY\n");
        return 2;
    }
    for (int i = 0; i < 20; ++i) {
        if (!cycle(path)) return 1;
    }
    const long long before = resident_kb();
    for (int i = 0; i < 300; ++i) {
        if (!cycle(path)) return 1;
    }
    const long long after = resident_kb();
    std::printf("resident after 20 cycles %lld KiB, after 300 more %lld KiB\n", before, after);
#ifdef MORVIK_UNDER_EMULATOR
    // Under a user-mode emulator the resident size is the emulator's, which
    // keeps memory for every thread the cycles started: only the unloads
    // with live threads are checked there.
    std::puts("the growth is not checked under the emulator");
    return 0;
#endif
    // Each cycle fills slabs of its own: an unload that kept them would grow
    // the process by all 300 cycles' worth, far past this bound.
    if (after - before > 8 * 1024) {
        std::fprintf(stderr, "the process grew by %lld KiB\n", after - before);
        return 1;
    }
    return 0;
}
