// The lossy conversion of caller bytes, checked against ICU's UTF-8
// converter, which also replaces each maximal ill-formed subsequence by one
// U+FFFD.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>

#include <random>
#include <string>
#include <vector>

#include "engine/utf8.hpp"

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

}  // namespace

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
