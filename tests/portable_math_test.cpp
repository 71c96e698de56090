// The library's own ln and exp: special values, and agreement with the C
// library within one unit in the last place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "engine/support/portable_math.hpp"

namespace {

// Distance in units in the last place between two finite doubles of the
// same sign.
std::uint64_t ulps(double a, double b) {
    const auto ia = std::bit_cast<std::int64_t>(a), ib = std::bit_cast<std::int64_t>(b);
    return ia > ib ? static_cast<std::uint64_t>(ia - ib) : static_cast<std::uint64_t>(ib - ia);
}

}  // namespace

TEST(PortableMath, SpecialValues) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(morvik::math::ln(0.0), -inf);
    EXPECT_EQ(morvik::math::ln(1.0), 0.0);
    EXPECT_EQ(morvik::math::ln(inf), inf);
    EXPECT_TRUE(std::isnan(morvik::math::ln(-1.0)));
    EXPECT_TRUE(std::isnan(morvik::math::ln(std::nan(""))));
    EXPECT_EQ(morvik::math::exp(0.0), 1.0);
    EXPECT_EQ(morvik::math::exp(-inf), 0.0);
    EXPECT_EQ(morvik::math::exp(inf), inf);
    EXPECT_EQ(morvik::math::exp(710.0), inf);
    EXPECT_EQ(morvik::math::exp(-746.0), 0.0);
    EXPECT_TRUE(std::isnan(morvik::math::exp(std::nan(""))));
    EXPECT_GT(morvik::math::exp(-740.0), 0.0);  // subnormal results
}

// Within one ulp of the C library everywhere, on the arguments the engine
// uses (frequencies and their sums, sums of log-probabilities) and beyond.
TEST(PortableMath, AgreesWithTheCLibraryWithinOneUlp) {
    std::mt19937_64 rng(5);
    std::size_t same = 0, total = 0;
    for (std::uint64_t n = 1; n < 200000; ++n) {
        const double x = static_cast<double>(n);
        ASSERT_LE(ulps(morvik::math::ln(x), std::log(x)), 1u) << n;
        same += morvik::math::ln(x) == std::log(x);
        ++total;
    }
    for (int i = 0; i < 200000; ++i) {
        const double x = std::ldexp(1.0 + static_cast<double>(rng() >> 11) / 9007199254740992.0,
                                    static_cast<int>(rng() % 2100) - 1074);
        ASSERT_LE(ulps(morvik::math::ln(x), std::log(x)), 1u) << x;
        const double y = -745.0 + static_cast<double>(rng() % 1454000000) / 1e6;
        ASSERT_LE(ulps(morvik::math::exp(y), std::exp(y)), 1u) << y;
    }
    // Nearly always the very same bits.
    EXPECT_GT(same * 10000, total * 9999);
}
