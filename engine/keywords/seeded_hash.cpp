// Choosing the process's hash key.
#include "engine/keywords/seeded_hash.hpp"

#include <chrono>
#include <random>

#include "engine/support/before_fork.hpp"

namespace morvik::keywords {

namespace {

HashKey choose_key() {
    static const int anchor = 0;
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    try {
        std::random_device source;
        a = (static_cast<std::uint64_t>(source()) << 32) ^ source();
        b = (static_cast<std::uint64_t>(source()) << 32) ^ source();
    } catch (...) {
        // No random source: the clock and the address (moved by address
        // space randomisation) still differ between processes.
    }
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const auto where = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&anchor));
    return HashKey{mix64(a ^ now), mix64(b ^ where ^ (now << 17))};
}

}  // namespace

const HashKey& process_hash_key() {
    static const HashKey key = choose_key();
    return key;
}

namespace {
const bool hash_key_before_fork = complete_before_fork<&process_hash_key>();
}  // namespace

}  // namespace morvik::keywords
