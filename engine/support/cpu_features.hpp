// What the processor, and the system running on it, let the library use.
// Read with cpuid and xgetbv directly, so that no compiler runtime is
// needed for it (Zig's macOS targets and MSVC have none for
// __builtin_cpu_supports).
#pragma once

namespace morvik::cpu {

// The processor has AVX2 and the system saves the YMM registers across
// context switches. Always false on processors other than x86.
bool has_avx2();

}  // namespace morvik::cpu
