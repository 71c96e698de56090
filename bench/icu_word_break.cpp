// ICU's word BreakIterator, driven over UTF-8 text without conversion.
#include "icu_word_break.hpp"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

namespace morvik_bench {

IcuWordBreak::IcuWordBreak() {
    UErrorCode status = U_ZERO_ERROR;
    iterator_ = ubrk_open(UBRK_WORD, "zh", nullptr, 0, &status);
    if (U_FAILURE(status)) {
        problem_ = std::string("ubrk_open: ") + u_errorName(status);
        iterator_ = nullptr;
    }
}

IcuWordBreak::~IcuWordBreak() {
    if (iterator_) ubrk_close(iterator_);
    if (text_) utext_close(text_);
}

std::int64_t IcuWordBreak::count_words(std::string_view text) {
    if (!iterator_ || text.empty()) return 0;
    UErrorCode status = U_ZERO_ERROR;
    // Reopening an existing UText reuses it: no allocation per call.
    text_ = utext_openUTF8(text_, text.data(), static_cast<std::int64_t>(text.size()), &status);
    ubrk_setUText(iterator_, text_, &status);
    if (U_FAILURE(status)) return 0;
    std::int64_t boundaries = 0;
    for (std::int32_t at = ubrk_first(iterator_); at != UBRK_DONE; at = ubrk_next(iterator_)) ++boundaries;
    return boundaries - 1;
}

}  // namespace morvik_bench
