// Loads and unloads a module that holds the list allocator many times, with
// threads that used it still alive across each unload and ending after it:
// the process must not grow, and no thread's end may call into the unloaded
// module.
//   list_allocator_unload MODULE
#include <dlfcn.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

long long resident_kb() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

using Churn = int (*)(int);

// One load: churn on this thread and on two threads that stay alive until
// the module is gone.
bool cycle(const char* path) {
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "dlopen: %s\n", dlerror());
        return false;
    }
    auto churn = reinterpret_cast<Churn>(dlsym(module, "probe_churn"));
    if (!churn || churn(20000) != 0) return false;
    std::mutex m;
    std::condition_variable cv;
    int used = 0;
    bool unloaded = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            const int rc = churn(5000);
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
    if (argc != 2) {
        std::fprintf(stderr, "usage: list_allocator_unload MODULE\n");
        return 2;
    }
    for (int i = 0; i < 20; ++i) {
        if (!cycle(argv[1])) return 1;
    }
    const long long before = resident_kb();
    for (int i = 0; i < 300; ++i) {
        if (!cycle(argv[1])) return 1;
    }
    const long long after = resident_kb();
    std::printf("resident after 20 cycles %lld KiB, after 300 more %lld KiB\n", before, after);
    // One cycle holds about 2 MB in slabs; keeping them would add 600 MB.
    if (after - before > 8 * 1024) {
        std::fprintf(stderr, "the process grew by %lld KiB\n", after - before);
        return 1;
    }
    return 0;
}
