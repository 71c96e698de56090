// The library's fatal reports: one line on standard error, then abort.
#include "engine/support/fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace morvik {
namespace {

// One fprintf call, so that the line is not interleaved with another
// thread's output; it allocates nothing, which matters when memory ran out.
[[noreturn]] void report_and_abort(const char* kind, const char* detail) noexcept {
    std::fprintf(stderr, "%s: %s\n", kind, detail);
    std::fflush(stderr);
    std::abort();
}

}  // namespace

void fatal_check_failed(const char* condition) noexcept { report_and_abort("assertion failed", condition); }

void fatal_limit(const char* what) noexcept { report_and_abort("fatal", what); }

void fatal_out_of_memory() noexcept { report_and_abort("fatal", "memory allocation failed"); }

}  // namespace morvik
