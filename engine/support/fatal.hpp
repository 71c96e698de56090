// The one way the library ends the process: a broken internal invariant, or
// a resource that ran out (memory, the size limit of a table). Either is
// reported as a single line on standard error, then the process aborts;
// nothing unwinds into the host.
//
//   assertion failed: <condition>    MORVIK_CHECK(cond, "<condition>")
//   fatal: <what ran out>            fatal_limit("<what>"), fatal_out_of_memory()
#pragma once

namespace morvik {

// Ends the process with "assertion failed: <condition>".
[[noreturn]] void fatal_check_failed(const char* condition) noexcept;

// Ends the process with "fatal: <what>", for a limit that input of an
// impossible size reached.
[[noreturn]] void fatal_limit(const char* what) noexcept;

// Ends the process with "fatal: memory allocation failed": the one report
// of every allocation failure, whether malloc returned null or operator new
// threw.
[[noreturn]] void fatal_out_of_memory() noexcept;

}  // namespace morvik

// Checks an invariant that no input can break; `condition` is the text
// reported when it is broken.
#define MORVIK_CHECK(cond, condition) \
    do { \
        if (!(cond)) ::morvik::fatal_check_failed(condition); \
    } while (false)
