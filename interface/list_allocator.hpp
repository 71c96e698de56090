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
// allocator holds is released when the library is unloaded.
//
// Built with MORVIK_PLAIN_MALLOC, allocate and release are malloc and free,
// so that memory checkers see every block.
#pragma once

#include <cstddef>

namespace morvik::list_memory {

// A block of `size` bytes (size > 0), aligned to 8 bytes (enough for every
// record of the C interface), or null when memory is exhausted.
void* allocate(std::size_t size);

// Releases a block from allocate(size) with the same size.
void release(void* block, std::size_t size);

// The calling thread's cache, looked up once for a run of allocations or
// releases (a whole list) instead of once per block: a thread-local of a
// shared library costs a call to reach. Use it on the thread that made it.
class ThreadAccess {
public:
    ThreadAccess();
    void* allocate(std::size_t size);
    void release(void* block, std::size_t size);

private:
    void* cache_;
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
