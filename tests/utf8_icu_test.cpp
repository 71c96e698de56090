// The UTF-8 helpers checked against ICU: the lossy conversion of caller
// bytes against ICU's converter (which also replaces each maximal ill-formed
// subsequence by one U+FFFD), and the White_Space table, with the readers
// that split at it, against ICU's property over every code point.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "engine/keywords/idf_table.hpp"
#include "engine/text/utf8.hpp"
#include "utf8_encoding.hpp"

namespace {

std::string icu_lossy(const std::string& bytes) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = ucnv_open("UTF-8", &status);
    EXPECT_TRUE(U_SUCCESS(status));
    ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &status);
    std::vector<UChar> utf16(bytes.size() * 2 + 4);
    const int32_t n16 = ucnv_toUChars(conv, utf16.data(), static_cast<int32_t>(utf16.size()),
                                      bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    ucnv_close(conv);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    std::string out(static_cast<std::size_t>(n16) * 3 + 4, '\0');
    int32_t n8 = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &n8, utf16.data(), n16, &status);
    EXPECT_TRUE(U_SUCCESS(status));
    out.resize(static_cast<std::size_t>(n8));
    return out;
}

std::string ours(const std::string& bytes) {
    std::string storage;
    return std::string(morvik::utf8::to_text_lossy(bytes, storage));
}

bool icu_white_space(char32_t cp) { return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_WHITE_SPACE); }

using morvik::testing::encode_utf8;

bool is_surrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

}  // namespace

TEST(WhiteSpace, AgreesWithIcuOnEveryCodePoint) {
    std::size_t members = 0;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        const bool want = icu_white_space(cp);
        members += want;
        ASSERT_EQ(morvik::utf8::is_white_space(cp), want) << "U+" << std::hex << unsigned(cp);
        if (is_surrogate(cp)) continue;
        // On the bytes: the character's whole length, followed by a letter,
        // or cut short at the end of the text.
        const std::string bytes = encode_utf8(cp);
        ASSERT_EQ(morvik::utf8::white_space_len(bytes + "x", 0), want ? bytes.size() : 0)
            << "U+" << std::hex << unsigned(cp);
        if (bytes.size() > 1) {
            ASSERT_EQ(morvik::utf8::white_space_len(bytes.substr(0, bytes.size() - 1), 0), 0u)
                << "U+" << std::hex << unsigned(cp);
        }
        if (want) {
            ASSERT_TRUE(morvik::utf8::kWhiteSpaceLeadBytes[static_cast<unsigned char>(bytes[0])])
                << "U+" << std::hex << unsigned(cp);
        }
    }
    EXPECT_GT(members, 0u);
}

TEST(WhiteSpace, LeadBytesAreThoseOfWhiteSpaceOnly) {
    // A lead byte that begins no White_Space character would only cost a
    // decode, but one missing would hide white space from the scanners.
    std::array<bool, 256> want{};
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (!is_surrogate(cp) && icu_white_space(cp)) want[static_cast<unsigned char>(encode_utf8(cp)[0])] = true;
    }
    for (unsigned b = 0; b < 256; ++b) EXPECT_EQ(morvik::utf8::kWhiteSpaceLeadBytes[b], want[b]) << b;
}

TEST(WhiteSpace, IdfTableTextIsSplitAtExactlyTheIcuWhiteSpace) {
    // Every White_Space character separates the word from its number, on
    // the common line shape and on the general one (further fields); the
    // characters that look alike but are not White_Space (U+180E, which
    // left the property in Unicode 6.3, U+200B, U+2060, U+FEFF) join.
    for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
        if (is_surrogate(cp)) continue;
        const bool separates = icu_white_space(cp);
        const bool look_alike = cp == 0x180E || cp == 0x200B || cp == 0x2060 || cp == 0xFEFF;
        if (!separates && !look_alike) continue;
        const std::string sep = encode_utf8(cp);
        for (const std::string& line : {"甲" + sep + "2.5\n", "甲" + sep + "2.5" + sep + "x\n"}) {
            const auto table = morvik::keywords::parse_idf_table(line);
            EXPECT_EQ(table.view().find("甲") != nullptr, separates) << "U+" << std::hex << unsigned(cp);
        }
    }
}

TEST(LossyUtf8, AgreesWithIcuOnRandomBytes) {
    // Bytes drawn to hit every lead byte class, continuation bytes, the
    // boundaries E0 A0, ED 9F, F0 90, F4 8F and truncations.
    const std::vector<unsigned char> pool = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                             0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE4, 0xED, 0xEE, 0xEF,
                                             0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFE, 0xFF, 0xB8, 0xAD};
    std::mt19937 rng(2024);
    for (int i = 0; i < 20000; ++i) {
        std::string bytes;
        const int len = static_cast<int>(rng() % 12);
        for (int k = 0; k < len; ++k) bytes += static_cast<char>(pool[rng() % pool.size()]);
        ASSERT_EQ(ours(bytes), icu_lossy(bytes)) << ::testing::PrintToString(bytes);
    }
}

TEST(LossyUtf8, WellFormedTextIsUsedInPlace) {
    const std::string text = "中文 abc \xF0\x9F\x98\x80";
    std::string storage;
    const std::string_view out = morvik::utf8::to_text_lossy(text, storage);
    EXPECT_EQ(out.data(), text.data());
    EXPECT_TRUE(storage.empty());
}
