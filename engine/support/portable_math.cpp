// Every step is an ordinary double operation, and the build keeps the
// compiler from fusing multiplies and adds, so the results are the same bits
// everywhere. exp is the classic argument reduction by k ln 2 with a minimax
// polynomial; ln carries its parts in pairs of doubles.
#include "engine/support/portable_math.hpp"

#include <bit>
#include <cstdint>
#include <limits>

namespace morvik::math {
namespace {

constexpr double from_bits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

std::uint32_t high_word(double x) { return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(x) >> 32); }
std::uint32_t low_word(double x) { return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(x)); }
double with_high_word(double x, std::uint32_t hi) {
    return std::bit_cast<double>((std::uint64_t{hi} << 32) | low_word(x));
}

constexpr double kLn2Hi = from_bits(0x3FE62E42FEE00000);  // 6.93147180369123816490e-01
constexpr double kLn2Lo = from_bits(0x3DEA39EF35793C76);  // 1.90821492927058770002e-10
constexpr double kTwo54 = from_bits(0x4350000000000000);  // 2^54

constexpr double kOverflow = from_bits(0x40862E42FEFA39EF);   // 709.782712893383973096
constexpr double kUnderflow = from_bits(0xC0874910D52D3051);  // -745.133219101941108420
constexpr double kInvLn2 = from_bits(0x3FF71547652B82FE);
constexpr double kTwoM1000 = from_bits(0x0170000000000000);   // 2^-1000
// exp(r) = 1 + r + r*c/(2-c), c = r - r^2*P(r^2)
constexpr double kP1 = from_bits(0x3FC555555555553E);
constexpr double kP2 = from_bits(0xBF66C16C16BEBD93);
constexpr double kP3 = from_bits(0x3F11566AAF25DE2C);
constexpr double kP4 = from_bits(0xBEBBBD41C5D26BF1);
constexpr double kP5 = from_bits(0x3E66376972BEA4D0);

// Exact sum and product of two doubles as a pair hi + lo.
void two_sum(double a, double b, double& hi, double& lo) {
    hi = a + b;
    const double bb = hi - a;
    lo = (a - (hi - bb)) + (b - bb);
}

void two_prod(double a, double b, double& hi, double& lo) {
    constexpr double kSplit = 134217729.0;  // 2^27 + 1
    const double ca = kSplit * a, cb = kSplit * b;
    const double ah = ca - (ca - a), al = a - ah;
    const double bh = cb - (cb - b), bl = b - bh;
    hi = a * b;
    lo = ((ah * bh - hi) + ah * bl + al * bh) + al * bl;
}

struct LogBin {
    std::uint64_t invc, logc_hi, logc_lo;
};
constexpr LogBin kLogBins[256] = {
#include "engine/support/log_table.inc"
};

}  // namespace

// x = 2^k * m with m in [sqrt(2)/2, sqrt(2)); m = c * (1 + r) for the centre
// c of m's bin; ln(x) = k ln 2 + ln c + ln(1 + r), each part carried in two
// doubles, so that the one rounding at the end nearly always gives the
// correctly rounded result.
double ln(double x) {
    std::uint64_t ix = std::bit_cast<std::uint64_t>(x);
    int k = 0;
    if (ix >= 0x7FF0000000000000ULL) {  // negative, infinite or NaN
        if (x != x || x == std::numeric_limits<double>::infinity()) return x + x;
        if (x == 0.0) return -std::numeric_limits<double>::infinity();  // -0
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (ix < 0x0010000000000000ULL) {  // zero or subnormal
        if (ix == 0) return -std::numeric_limits<double>::infinity();
        x *= kTwo54;
        ix = std::bit_cast<std::uint64_t>(x);
        k = -54;
    }
    k += static_cast<int>(ix >> 52) - 1023;
    const std::uint64_t mant = ix & 0x000FFFFFFFFFFFFFULL;
    std::uint64_t m_bits;
    int bin;
    if (mant >= 0x6A09E667F3BCDULL) {  // 1 + f >= sqrt(2): use (1 + f) / 2
        m_bits = mant | (0x3FEULL << 52);
        bin = static_cast<int>(mant >> 45);
        k += 1;
    } else {
        m_bits = mant | (0x3FFULL << 52);
        bin = 128 + static_cast<int>(mant >> 45);
    }
    const double m = std::bit_cast<double>(m_bits);
    const LogBin& e = kLogBins[bin];
    const double invc = std::bit_cast<double>(e.invc);

    // r = m / c - 1, exactly, as rh + rl.
    double ph, pl, rh, rl;
    two_prod(m, invc, ph, pl);
    two_sum(ph - 1.0, pl, rh, rl);  // ph - 1 is exact: ph lies near 1

    // ln(1 + r) = r - r^2/2 + r^3 (1/3 - r/4 + ...), |r| < 2^-7.
    double sh, sl;
    two_prod(rh, rh, sh, sl);
    const double half_hi = 0.5 * sh;
    const double half_lo = 0.5 * sl + rh * rl;
    double p = 1.0 / 13;
    for (int n = 12; n >= 3; --n) p = 1.0 / n - rh * p;
    const double cubic = rh * sh * p;
    double a, b;
    two_sum(rh, -half_hi, a, b);
    b += (rl - half_lo) + cubic;

    const double dk = static_cast<double>(k);
    double s1, e1, s2, e2;
    two_sum(dk * kLn2Hi, std::bit_cast<double>(e.logc_hi), s1, e1);  // dk * kLn2Hi is exact
    two_sum(s1, a, s2, e2);
    const double lo = (((e1 + e2) + b) + std::bit_cast<double>(e.logc_lo)) + dk * kLn2Lo;
    return s2 + lo;
}

double exp(double x) {
    std::uint32_t hx = high_word(x);
    const int negative = static_cast<int>(hx >> 31);
    hx &= 0x7FFFFFFF;
    if (hx >= 0x40862E42) {  // |x| >= 709.78...
        if (hx >= 0x7FF00000) {
            if (((hx & 0xFFFFF) | low_word(x)) != 0) return x + x;  // NaN
            return negative ? 0.0 : x;                               // exp(-inf), exp(+inf)
        }
        if (x > kOverflow) return std::numeric_limits<double>::infinity();
        if (x < kUnderflow) return 0.0;
    }
    double hi = 0.0, lo = 0.0;
    int k = 0;
    if (hx > 0x3FD62E42) {  // |x| > ln2 / 2: reduce by k * ln2
        if (hx < 0x3FF0A2B2) {  // and |x| < 1.5 ln2
            hi = negative ? x + kLn2Hi : x - kLn2Hi;
            lo = negative ? -kLn2Lo : kLn2Lo;
            k = negative ? -1 : 1;
        } else {
            k = static_cast<int>(kInvLn2 * x + (negative ? -0.5 : 0.5));
            const double t = k;
            hi = x - t * kLn2Hi;  // exact
            lo = t * kLn2Lo;
        }
        x = hi - lo;
    } else if (hx < 0x3E300000) {  // |x| < 2^-28
        return 1.0 + x;
    }
    const double t = x * x;
    const double c = x - t * (kP1 + t * (kP2 + t * (kP3 + t * (kP4 + t * kP5))));
    if (k == 0) return 1.0 - ((x * c) / (c - 2.0) - x);
    const double y = 1.0 - ((lo - (x * c) / (2.0 - c)) - hi);
    if (k >= -1021) return with_high_word(y, high_word(y) + (static_cast<std::uint32_t>(k) << 20));
    return with_high_word(y, high_word(y) + (static_cast<std::uint32_t>(k + 1000) << 20)) * kTwoM1000;
}

}  // namespace morvik::math
