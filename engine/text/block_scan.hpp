// The blocks of the cuts (the runs of RE_HAN_DEFAULT for the precise cut,
// of RE_HAN_CUT_ALL for the full cut) found while the characters are
// decoded, in one pass over valid UTF-8 driven by a table of lead bytes:
// the cuts need every character of a block decoded anyway, so finding the
// block first would read each byte twice.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/text/patterns.hpp"
#include "engine/text/utf8.hpp"

namespace morvik::block_scan {

// What a lead byte says of its character's place in a block.
enum Lead : std::uint8_t {
    kOutside,      // never in a block: ASCII outside the class, two-byte characters, leads of no block character
    kAsciiInside,  // ASCII letters, digits and + # & . _ %
    kThree,        // a three-byte character; kSecondBytes says which are ideographs
    kFourCheck,    // F0: some supplementary ideographs
};

inline constexpr auto kLeads = [] {
    std::array<Lead, 256> lead{};
    for (unsigned b = 0; b < 0x80; ++b) {
        const bool inside = utf8::is_ascii_alnum(static_cast<unsigned char>(b)) || b == '+' || b == '#' ||
                            b == '&' || b == '.' || b == '_' || b == '%';
        lead[b] = inside ? kAsciiInside : kOutside;
    }
    for (unsigned b = 0xE3; b <= 0xE9; ++b) lead[b] = kThree;
    lead[0xEF] = kThree;
    lead[0xF0] = kFourCheck;
    return lead;
}();

// For a three-byte lead, bit s is set when its characters with second
// byte 0x80 + s are ideographs: each lead spans 4096 characters, in 64
// steps of 64 by the second byte, and the ideograph ranges of the
// basic plane begin and end on such steps.
inline constexpr auto kSecondBytes = [] {
    std::array<std::uint64_t, 16> bits{};
    auto set = [&](char32_t lo, char32_t hi) {
        for (char32_t cp = lo; cp <= hi; cp += 64) bits[cp >> 12] |= std::uint64_t{1} << ((cp >> 6) & 0x3F);
    };
    set(0x3400, 0x4DBF);
    set(0x4E00, 0x9FFF);
    set(0xF900, 0xFAFF);
    return bits;
}();

static_assert((0x3400 | 0x4E00 | 0xF900) % 64 == 0 && (0x4DBF + 1) % 64 == 0 && (0x9FFF + 1) % 64 == 0 &&
                  (0xFAFF + 1) % 64 == 0,
              "the basic plane's ideograph ranges begin and end on steps of 64");

inline bool is_three_byte_ideograph(const unsigned char* p) {
    return (kSecondBytes[p[0] & 0x0F] >> (p[1] & 0x3F)) & 1;
}

inline char32_t decode_three(const unsigned char* p) {
    return (char32_t(p[0] & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
}

inline char32_t decode_four(const unsigned char* p) {
    return (char32_t(p[0] & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
           (p[3] & 0x3F);
}

// Decodes the characters of the block that continues at `pos` of the valid
// UTF-8 text p[0, n), at most `room` of them: take(cp, end) for each, `end`
// the offset past it. Returns where it stopped: at the first character
// outside the block, at the end of the text, or after `room` characters.
// WithAscii: the precise cut's blocks, which take ASCII letters, digits and
// + # & . _ %; else the full cut's, of ideographs alone.
template <bool WithAscii, class Take>
inline std::size_t decode_block(const unsigned char* p, std::size_t n, std::size_t pos, std::size_t room,
                                Take&& take) {
    for (; room != 0 && pos < n; --room) {
        const unsigned char b = p[pos];
        char32_t cp;
        std::size_t len;
        switch (kLeads[b]) {
            case kAsciiInside:
                if (!WithAscii) return pos;
                cp = b;
                len = 1;
                break;
            case kThree:
                if (!is_three_byte_ideograph(p + pos)) return pos;
                cp = decode_three(p + pos);
                len = 3;
                break;
            case kFourCheck:
                cp = decode_four(p + pos);
                if (!is_cjk_ideograph(cp)) return pos;
                len = 4;
                break;
            default:
                return pos;
        }
        pos += len;
        take(cp, pos);
    }
    return pos;
}

// Whether the character at `pos` of valid UTF-8 text p[0, n) begins a block;
// `len` receives its byte length.
template <bool WithAscii>
inline bool starts_block(const unsigned char* p, std::size_t pos, std::size_t& len) {
    const unsigned char b = p[pos];
    switch (kLeads[b]) {
        case kAsciiInside:
            len = 1;
            return WithAscii;
        case kThree:
            len = 3;
            return is_three_byte_ideograph(p + pos);
        case kFourCheck:
            len = 4;
            return is_cjk_ideograph(decode_four(p + pos));
        default:
            len = utf8::char_len(b);
            return false;
    }
}

}  // namespace morvik::block_scan
