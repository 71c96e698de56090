// ICU's word BreakIterator over UTF-8 text, converted to UTF-16 or not.
#include "icu_word_break.hpp"

#include <unicode/ubrk.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

namespace morvik_bench {

IcuWordBreak::IcuWordBreak() {
    UErrorCode status = U_ZERO_ERROR;
    iterator_ = ubrk_open(UBRK_WORD, "zh", nullptr, 0, &status);
    if (U_FAILURE(status)) {
        problem_ = std::string("ubrk_open: ") + u_errorName(status);
        // A null iterator makes both counting methods return 0 and the destructor skip the close.
        iterator_ = nullptr;
    }
}

IcuWordBreak::~IcuWordBreak() {
    if (iterator_) ubrk_close(iterator_);
    // Null until count_words_utext first runs.
    if (text_) utext_close(text_);
}

namespace {

// The start of the text counts as a boundary too, hence the minus one: "ab cd" has boundaries 0,
// 2, 3 and 5, so three pieces, the space being one.
std::int64_t count_pieces(UBreakIterator* iterator) {
    std::int64_t boundaries = 0;
    for (std::int32_t at = ubrk_first(iterator); at != UBRK_DONE; at = ubrk_next(iterator)) ++boundaries;
    return boundaries - 1;
}

}  // namespace

std::int64_t IcuWordBreak::count_words(std::string_view text) {
    if (!iterator_ || text.empty()) return 0;
    // UTF-16 never has more units than UTF-8 has bytes.
    if (utf16_.size() < text.size()) utf16_.resize(text.size());
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t units = 0;
    // The buffer never shrinks, so units, not its size, tells where this text ends. Malformed
    // UTF-8 sets status, which makes ubrk_setText do nothing and the count 0.
    u_strFromUTF8(reinterpret_cast<UChar*>(utf16_.data()), static_cast<std::int32_t>(utf16_.size()), &units,
                  text.data(), static_cast<std::int32_t>(text.size()), &status);
    ubrk_setText(iterator_, reinterpret_cast<const UChar*>(utf16_.data()), units, &status);
    if (U_FAILURE(status)) return 0;
    return count_pieces(iterator_);
}

std::int64_t IcuWordBreak::count_words_utext(std::string_view text) {
    if (!iterator_ || text.empty()) return 0;
    UErrorCode status = U_ZERO_ERROR;
    // Reopening an existing UText reuses it: no allocation per call.
    text_ = utext_openUTF8(text_, text.data(), static_cast<std::int64_t>(text.size()), &status);
    // The iterator reads the caller's bytes in place, so they must stay unchanged until the count
    // is done.
    ubrk_setUText(iterator_, text_, &status);
    if (U_FAILURE(status)) return 0;
    return count_pieces(iterator_);
}

}  // namespace morvik_bench
