// ICU's word BreakIterator, the yardstick the cut benchmarks are compared
// with, over UTF-8 text in two ways: each piece converted to UTF-16 first
// (ICU's own fast path, the one a user picks), or read in place through a
// UText. One iterator and one buffer serve every call, as a client that
// cuts many lines would keep them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct UBreakIterator;
struct UText;

namespace morvik_bench {

class IcuWordBreak {
public:
    IcuWordBreak();
    ~IcuWordBreak();
    IcuWordBreak(const IcuWordBreak&) = delete;
    IcuWordBreak& operator=(const IcuWordBreak&) = delete;

    // Empty when the iterator could be opened; otherwise why not.
    const std::string& problem() const { return problem_; }

    // The number of pieces ICU divides `text` into (boundaries minus one),
    // the text converted to UTF-16 first.
    std::int64_t count_words(std::string_view text);
    // The same, the UTF-8 text read through a UText.
    std::int64_t count_words_utext(std::string_view text);

private:
    UBreakIterator* iterator_ = nullptr;
    UText* text_ = nullptr;
    std::vector<char16_t> utf16_;
    std::string problem_;
};

}  // namespace morvik_bench
