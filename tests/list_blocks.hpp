// Blocks of the list allocator filled with a byte, for its tests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "interface/list_allocator.hpp"

namespace list_blocks {

struct Block {
    unsigned char* p;
    std::size_t size;
};

inline Block fill(std::size_t size, unsigned char byte) {
    auto* p = static_cast<unsigned char*>(morvik::list_memory::allocate(size));
    std::memset(p, byte, size);
    return {p, size};
}

inline bool intact(const Block& b, unsigned char byte) {
    return std::all_of(b.p, b.p + b.size, [byte](unsigned char c) { return c == byte; });
}

}  // namespace list_blocks
