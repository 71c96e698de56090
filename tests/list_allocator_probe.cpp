// A loadable module holding the list allocator, for the unload test: each
// call allocates and releases blocks of many sizes, keeping some alive in
// the calling thread's cache.
#include "interface/list_allocator.hpp"

#include <cstddef>
#include <cstring>
#include <vector>

extern "C" __attribute__((visibility("default"))) int probe_churn(int blocks) {
    namespace lm = morvik::list_memory;
    std::vector<void*> kept;
    kept.reserve(static_cast<std::size_t>(blocks));
    for (int i = 0; i < blocks; ++i) {
        const std::size_t size = 1 + static_cast<std::size_t>(i) % 700;
        void* p = lm::allocate(size);
        if (!p) return 1;
        std::memset(p, 0x5A, size);
        kept.push_back(p);
    }
    for (int i = 0; i < blocks; ++i) lm::release(kept[static_cast<std::size_t>(i)], 1 + static_cast<std::size_t>(i) % 700);
    return 0;
}
