// ICU's word BreakIterator over UTF-8 text, the yardstick the cut
// benchmarks are compared with. One iterator serves every call, as a client
// that cuts many lines would keep it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

    // The number of pieces ICU divides `text` into (boundaries minus one).
    std::int64_t count_words(std::string_view text);

private:
    UBreakIterator* iterator_ = nullptr;
    UText* text_ = nullptr;
    std::string problem_;
};

}  // namespace morvik_bench
