/*
 * Decides whether AVX2 code may run, from cpuid for the processor and XCR0 for the system; the
 * answer is worked out once per process, and builds for other processors or compilers get a
 * constant false.
 */
#include "engine/support/cpu_features.hpp"

#include <cstdint>

#if defined(_MSC_VER) && !defined(__clang__) && (defined(_M_X64) || defined(_M_IX86))
#include <immintrin.h>
#include <intrin.h>
#define MORVIK_CPUID_MSVC 1
#elif (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#define MORVIK_CPUID_GNU 1
#endif

namespace morvik::cpu {

#if defined(MORVIK_CPUID_MSVC) || defined(MORVIK_CPUID_GNU)
namespace {

struct Registers {
    std::uint32_t eax, ebx, ecx, edx;
};

Registers cpuid(std::uint32_t leaf, std::uint32_t subleaf) {
#ifdef MORVIK_CPUID_MSVC
    int r[4];
    __cpuidex(r, static_cast<int>(leaf), static_cast<int>(subleaf));
    return {static_cast<std::uint32_t>(r[0]), static_cast<std::uint32_t>(r[1]), static_cast<std::uint32_t>(r[2]),
            static_cast<std::uint32_t>(r[3])};
#else
    Registers r{};
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
#endif
}

// The register states the system saves and restores (XCR0). Only to be
// read once cpuid has reported OSXSAVE.
std::uint64_t saved_states() {
#ifdef MORVIK_CPUID_MSVC
    return _xgetbv(0);
#else
    std::uint32_t low = 0, high = 0;
    // ecx = 0 selects XCR0, which comes back split over edx (high half) and eax (low half).
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (std::uint64_t{high} << 32) | low;
#endif
}

constexpr std::uint32_t kOsxsave = 1u << 27;  // leaf 1, ecx
constexpr std::uint32_t kAvx = 1u << 28;      // leaf 1, ecx
constexpr std::uint32_t kAvx2 = 1u << 5;      // leaf 7 subleaf 0, ebx
constexpr std::uint64_t kXmmYmmState = 0x6;   // XCR0 bits 1 (SSE) and 2 (AVX)

// The order matters: leaf 7 is read only if leaf 0 reports it as supported, and xgetbv faults
// unless OSXSAVE is set.
bool detect_avx2() {
    if (cpuid(0, 0).eax < 7) return false;
    const std::uint32_t features = cpuid(1, 0).ecx;
    if ((features & (kOsxsave | kAvx)) != (kOsxsave | kAvx)) return false;
    // Both bits are needed: 0x7 passes, while 0x3 (x87 and SSE only) leaves 0x2 and fails, since
    // AVX instructions would fault.
    if ((saved_states() & kXmmYmmState) != kXmmYmmState) return false;
    return (cpuid(7, 0).ebx & kAvx2) != 0;
}

}  // namespace

bool has_avx2() {
    // Initialised by the first call, even when threads race; later calls only read it.
    static const bool yes = detect_avx2();
    return yes;
}
#else
bool has_avx2() { return false; }
#endif

}  // namespace morvik::cpu
