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

// A three-byte character of a block, handed to a taker as its bytes: a
// taker that looks characters up by runs of 64 needs no scalar value, and
// the run is the first two bytes' low bits.
struct ThreeBytes {
    const unsigned char* p;
    // The character's scalar value >> 6, and its low 6 bits.
    std::uint32_t run() const { return (std::uint32_t(p[0] & 0x0F) << 6) | (p[1] & 0x3F); }
    std::uint32_t low() const { return p[2] & 0x3Fu; }
    operator char32_t() const { return decode_three(p); }
};

// Decodes the block's characters of one to three bytes from q, of valid
// UTF-8 text that ends at `end`, at most `room` of them: take(c, after, i)
// for the i-th, `after` where it ends and `c` its scalar value, or for a
// three-byte character its ThreeBytes. Stops at the end, after `room`
// characters or before a character outside the block or of four bytes;
// `count` receives the characters taken. No call but the taker's: the
// loop of the common characters can keep what it uses in registers.
template <bool WithAscii, class Take>
inline const unsigned char* decode_stretch(const unsigned char* q, const unsigned char* end, std::size_t room,
                                           std::size_t& count, Take&& take) {
    std::size_t i = 0;
    for (; i != room && q != end; ++i) {
        const unsigned char b = *q;
        const Lead lead = kLeads[b];
        if (lead == kThree) {
            const ThreeBytes c{q};
            if (!is_three_byte_ideograph(q)) break;
            q += 3;
            take(c, q, i);
        } else if (WithAscii && lead == kAsciiInside) {
            q += 1;
            take(char32_t{b}, q, i);
        } else {
            break;
        }
    }
    count = i;
    return q;
}

// The scalar value of the four-byte character at q, of valid UTF-8 text
// that ends at `end`, if it is a character of a block; else 0.
inline char32_t four_byte_ideograph(const unsigned char* q, const unsigned char* end) {
    if (q == end || kLeads[*q] != kFourCheck) return 0;
    const char32_t cp = decode_four(q);
    return is_cjk_ideograph(cp) ? cp : 0;
}

// Decodes the characters of the block that continues at `pos` of the valid
// UTF-8 text p[0, n), at most `room` of them: take(c, end) for each, `end`
// the offset past it and `c` as decode_stretch gives it. Returns where it
// stopped: at the first character outside the block, at the end of the
// text, or after `room` characters.
// WithAscii: the precise cut's blocks, which take ASCII letters, digits and
// + # & . _ %; else the full cut's, of ideographs alone.
template <bool WithAscii, class Take>
inline std::size_t decode_block(const unsigned char* p, std::size_t n, std::size_t pos, std::size_t room,
                                Take&& take) {
    const unsigned char* q = p + pos;
    const unsigned char* const end = p + n;
    for (;;) {
        std::size_t count;
        q = decode_stretch<WithAscii>(q, end, room, count, [&](auto c, const unsigned char* after, std::size_t) {
            take(c, static_cast<std::size_t>(after - p));
        });
        room -= count;
        if (room == 0) break;
        const char32_t cp = four_byte_ideograph(q, end);
        if (cp == 0) break;
        q += 4;
        take(cp, static_cast<std::size_t>(q - p));
        --room;
    }
    return static_cast<std::size_t>(q - p);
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
