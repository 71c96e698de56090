// The library's own AVX2 check against the compiler's and the kernel's
// view of the same processor.
#include "engine/support/cpu_features.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
TEST(CpuFeatures, Avx2AgreesWithTheCompilerRuntime) {
    __builtin_cpu_init();
    EXPECT_EQ(morvik::cpu::has_avx2(), __builtin_cpu_supports("avx2") != 0);
}
#endif

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
// Linux lists avx2 among a processor's flags only when it also saves the
// YMM state, the same two conditions. (Under a user-mode emulator the file
// describes the host's processor, so this runs only for x86 code.)
TEST(CpuFeatures, Avx2AgreesWithTheKernel) {
    std::ifstream cpuinfo("/proc/cpuinfo");
    if (!cpuinfo) GTEST_SKIP() << "no /proc/cpuinfo";
    std::string line;
    bool found_flags = false;
    bool kernel_avx2 = false;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("flags", 0) != 0) continue;
        found_flags = true;
        std::istringstream words(line.substr(line.find(':') + 1));
        std::string word;
        while (words >> word) kernel_avx2 = kernel_avx2 || word == "avx2";
        break;
    }
    if (!found_flags) GTEST_SKIP() << "/proc/cpuinfo has no x86 flags line";
    EXPECT_EQ(morvik::cpu::has_avx2(), kernel_avx2);
}
#else
TEST(CpuFeatures, NoAvx2OffX86) { EXPECT_FALSE(morvik::cpu::has_avx2()); }
#endif

}  // namespace
