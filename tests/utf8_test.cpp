// UTF-8 validation: the description of the first fault.
#include <gtest/gtest.h>

#include <string>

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
