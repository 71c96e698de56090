// UTF-8 validation: the description of the first fault.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/utf8.hpp"

using morvik::utf8::describe;
using morvik::utf8::validate;

// The description names the first fault the way a caller can act on it:
// an ill-formed sequence and its length, or a sequence the text cut short.
TEST(Utf8Validation, DescribesTheFirstFault) {
    struct Case {
        std::string bytes;
        const char* description;
    };
    const Case cases[] = {
        {"ab\xff", "invalid utf-8 sequence of 1 bytes from index 2"},
        {"\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"a\xC0\xAF", "invalid utf-8 sequence of 1 bytes from index 1"},
        {"\xE4\xB8z", "invalid utf-8 sequence of 2 bytes from index 0"},
        {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"中\xE4\xB8", "incomplete utf-8 byte sequence from index 3"},
        {"\xF0\x9F\x98", "incomplete utf-8 byte sequence from index 0"},
        {"x\xF5", "invalid utf-8 sequence of 1 bytes from index 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        const auto v = validate(c.bytes);
        ASSERT_FALSE(v.ok);
        EXPECT_EQ(describe(v), c.description);
    }
    EXPECT_TRUE(validate("中文 \xF0\x9F\x98\x80 abc").ok);
}

// Validation against a plain walk of well-formed characters, on texts made
// mostly of long runs of three-byte characters (which validation takes
// several at a time) with a fault or a character of another length
// anywhere in them.
TEST(Utf8Validation, FindsTheFirstFaultInLongRunsOfThreeByteCharacters) {
    auto reference = [](std::string_view text) {
        std::size_t pos = 0, sub;
        while (pos < text.size()) {
            const std::size_t len = morvik::utf8::well_formed_len(text, pos, sub);
            if (len == 0) return pos;
            pos += len;
        }
        return text.size();
    };
    const std::vector<std::string> chars = {"中", "\xEF\xBC\x8C", "\xE1\x80\x80", "\xEC\xBF\xBF", "\xEE\x80\x80",
                                            "\xED\x9F\xBF", "\xE0\xA0\x80"};
    const std::vector<std::string> others = {"a", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xED\xA0\x80", "\xE0\x9F\xBF",
                                             "\x80", "\xE4\xB8", "\xE4\xB8z", "\xFF", "\xC0\xAF"};
    std::mt19937 rng(11);
    for (int i = 0; i < 4000; ++i) {
        std::string text;
        const std::size_t len = rng() % 60;
        for (std::size_t k = 0; k < len; ++k) {
            text += rng() % 12 == 0 ? others[rng() % others.size()] : chars[rng() % (rng() % 4 == 0 ? chars.size() : 2)];
        }
        SCOPED_TRACE(::testing::PrintToString(text));
        const auto v = validate(text);
        const std::size_t first_fault = reference(text);
        ASSERT_EQ(v.ok, first_fault == text.size());
        ASSERT_EQ(v.valid_up_to, first_fault);
    }
}
