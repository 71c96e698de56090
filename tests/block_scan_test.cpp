// The one-pass scan of the cuts' blocks against the patterns that define
// them, and the cuts of blocks longer than the scan's first room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/block_scan.hpp"
#include "engine/text/patterns.hpp"
#include "test_support.hpp"
#include "utf8_encoding.hpp"

using morvik::testing::dict_from;
using morvik::testing::encode_utf8;
namespace block_scan = morvik::block_scan;

namespace {

const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

struct Decoded {
    std::vector<char32_t> cps;
    std::vector<std::size_t> ends;
    std::size_t stop;
};

template <bool WithAscii>
Decoded decode(const std::string& text, std::size_t from, std::size_t room) {
    Decoded d;
    d.stop = block_scan::decode_block<WithAscii>(bytes(text), text.size(), from, room, [&](char32_t cp, std::size_t end) {
        d.cps.push_back(cp);
        d.ends.push_back(end);
    });
    return d;
}

}  // namespace

template <bool WithAscii>
void expect_classes_of(const morvik::Pattern& pattern) {
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const std::string text = encode_utf8(cp);
        morvik::Match m{0, 0};
        const bool in_pattern = pattern.find(text, 0, m) && m.start == 0 && m.end == text.size();
        std::size_t len = 0;
        const bool starts = block_scan::starts_block<WithAscii>(bytes(text), 0, len);
        ASSERT_EQ(starts, in_pattern) << "U+" << std::hex << static_cast<unsigned>(cp);
        ASSERT_EQ(len, text.size()) << "U+" << std::hex << static_cast<unsigned>(cp);
        const Decoded d = decode<WithAscii>(text, 0, 1);
        if (in_pattern) {
            ASSERT_EQ(d.cps, std::vector<char32_t>{cp}) << "U+" << std::hex << static_cast<unsigned>(cp);
            ASSERT_EQ(d.stop, text.size());
        } else {
            ASSERT_TRUE(d.cps.empty()) << "U+" << std::hex << static_cast<unsigned>(cp);
            ASSERT_EQ(d.stop, 0u);
        }
    }
}

// Every scalar value is in a block exactly when the pattern matches it
// whole, and the scan decodes it to itself.
TEST(BlockScan, EveryCharacterIsClassedAsThePatternClassesIt) {
    {
        SCOPED_TRACE("precise cut");
        expect_classes_of<true>(morvik::RE_HAN_DEFAULT());
    }
    {
        SCOPED_TRACE("full cut");
        expect_classes_of<false>(morvik::RE_HAN_CUT_ALL());
    }
}

TEST(BlockScan, DecodingStopsAtTheBlockEndTheTextEndOrTheRoom) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t from, room;
        std::vector<char32_t> cps;
        std::vector<std::size_t> ends;
        std::size_t stop;
    };
    const Case cases[] = {
        {"outside character", "中a%，b", 0, 10, {U'中', U'a', U'%'}, {3, 4, 5}, 5},
        {"text end", "x\U00020000", 0, 10, {U'x', U'\U00020000'}, {1, 5}, 5},
        {"room", "中国人", 0, 2, {U'中', U'国'}, {3, 6}, 6},
        {"from the middle", "，中国", 3, 10, {U'中', U'国'}, {6, 9}, 9},
        {"ideograph beside a non-ideograph of its lead", "\u4DBF\u4DC0", 0, 10, {U'\u4DBF'}, {3}, 3},
        {"nothing at the start", " 中", 0, 10, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = decode<true>(c.text, c.from, c.room);
        EXPECT_EQ(d.cps, c.cps);
        EXPECT_EQ(d.ends, c.ends);
        EXPECT_EQ(d.stop, c.stop);
    }
}

// A block of thousands of characters is decoded in several steps of room:
// the words on both sides of every step keep their places.
TEST(BlockScan, ALongBlockCutsAsItsRepeatedUnit) {
    const morvik::Morvik m = dict_from("甲乙 5\n丙 3\n甲 1\n");
    // Seven characters: no step of room ends where a unit does.
    const std::vector<std::string> unit = {"甲乙", "丙", "甲乙", "ab"};
    const std::vector<std::string> full_unit = {"甲", "甲乙", "丙", "甲", "甲乙", "ab"};
    std::string text;
    std::vector<std::string> expected, expected_full;
    for (int i = 0; i < 1500; ++i) {
        for (const std::string& w : unit) {
            text += w;
            expected.push_back(w);
        }
        expected_full.insert(expected_full.end(), full_unit.begin(), full_unit.end());
    }
    for (bool hmm : {false, true}) {
        const auto words = m.cut(text, hmm);
        EXPECT_EQ(std::vector<std::string>(words.begin(), words.end()), expected) << "hmm=" << hmm;
    }
    // Without the ASCII letters, whose runs split the full cut's blocks.
    std::string han;
    std::vector<std::string> expected_han;
    for (int i = 0; i < 1500; ++i) {
        han += "甲乙丙甲乙丙丙";
        for (const char* w : {"甲", "甲乙", "丙", "甲", "甲乙", "丙", "丙"}) expected_han.push_back(w);
    }
    const auto full = m.cut_all(han);
    EXPECT_EQ(std::vector<std::string>(full.begin(), full.end()), expected_han);
    const auto mixed = m.cut_all(text);
    EXPECT_EQ(std::vector<std::string>(mixed.begin(), mixed.end()), expected_full);
}
