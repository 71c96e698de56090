// Reading the lists of the C interface in the fuzz targets: every list is
// checked for the shape the header promises, copied out and handed back to
// its own free function, optionally after one string was released early.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "morvik.h"
#include "oracles.hpp"

namespace fuzz {

// The standard error the process started with. The runner closes the
// target's own standard error (-close_fd_mask) to keep the library's
// failure reports of bad dictionaries out of the log, and it does so after
// LLVMFuzzerInitialize, which keeps a copy here for the failure messages.
inline int& report_fd() {
    static int fd = 2;
    return fd;
}
inline void keep_stderr() {
    const int copy = dup(2);
    if (copy >= 0) report_fd() = copy;
}

[[noreturn]] inline void fail(const char* check, const std::string& detail) {
    const std::string text = std::string("fuzz check failed: ") + check + "\n  " + detail + "\n";
    [[maybe_unused]] const ssize_t ignored = write(report_fd(), text.data(), text.size());
    std::abort();
}

#define FUZZ_CHECK(cond, detail)                              \
    do {                                                      \
        if (!(cond)) ::fuzz::fail(#cond, std::string(detail)); \
    } while (0)

// A printable form of bytes for failure messages.
inline std::string show(std::string_view bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + "\"";
}

inline std::string show(const std::vector<std::string>& words) {
    std::string out = "[";
    for (const std::string& w : words) out += show(w) + " ";
    return out + "]";
}

// Which element, if any, loses its string to morvik_str_free before the
// list is freed; chosen by each input.
struct EarlyFree {
    bool enabled = false;
    std::uint64_t index = 0;
};

// A string of a returned list: owned by the list, with data when it has
// bytes; `allow_empty` for tags, which may be empty.
inline std::string take_str(const CMorvikStr& s, bool allow_empty) {
    FUZZ_CHECK(s.owned, "a returned string is not owned by its list");
    FUZZ_CHECK(s.len > 0 || allow_empty, "a returned word is empty");
    FUZZ_CHECK(s.data != nullptr, "a returned string has no data");
    std::string copy(s.data, static_cast<std::size_t>(s.len));
    FUZZ_CHECK(is_well_formed(copy), "a returned string is not UTF-8: " + show(copy));
    return copy;
}

inline void release_early(CMorvikStr& s) {
    morvik_str_free(&s);
    FUZZ_CHECK(s.data == nullptr && s.len == 0 && !s.owned, "morvik_str_free left the string set");
    morvik_str_free(&s);  // a second time does nothing
}

template <class List, class Element, class Copy, class Release, class Free>
auto take_list(List* list, Element* List::*elements, Copy copy, Release release, Free free,
               EarlyFree early) {
    FUZZ_CHECK(list != nullptr, "an export returned no list");
    FUZZ_CHECK(list->*elements != nullptr, "a list has no element array");
    std::vector<decltype(copy((list->*elements)[0]))> out;
    out.reserve(static_cast<std::size_t>(list->len));
    for (std::uint64_t i = 0; i < list->len; ++i) out.push_back(copy((list->*elements)[i]));
    if (early.enabled && list->len > 0) release((list->*elements)[early.index % list->len]);
    free(list);
    return out;
}

inline std::vector<std::string> take(CMorvikWords* list, EarlyFree early = {}) {
    return take_list(
        list, &CMorvikWords::words, [](const CMorvikStr& s) { return take_str(s, false); },
        [](CMorvikStr& s) { release_early(s); }, morvik_words_free, early);
}

inline std::vector<Token> take(CMorvikTokens* list, EarlyFree early = {}) {
    return take_list(
        list, &CMorvikTokens::tokens,
        [](const CMorvikToken& t) { return Token{take_str(t.word, false), t.start, t.end}; },
        [](CMorvikToken& t) { release_early(t.word); }, morvik_tokens_free, early);
}

struct TaggedWord {
    std::string word;
    std::string tag;
};

inline std::vector<TaggedWord> take(CMorvikTags* list, EarlyFree early = {}) {
    return take_list(
        list, &CMorvikTags::tags,
        [](const CMorvikTag& t) { return TaggedWord{take_str(t.word, false), take_str(t.tag, true)}; },
        [](CMorvikTag& t) {
            release_early(t.word);
            release_early(t.tag);
        },
        morvik_tags_free, early);
}

}  // namespace fuzz
