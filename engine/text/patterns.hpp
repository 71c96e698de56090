// The six text patterns of the segmenter, as hand-written matchers over
// valid UTF-8. Each behaves exactly like the regular expression it is named
// after (leftmost-first, greedy, Unicode classes: \s is White_Space, \d is
// general category Nd, "." is any character but a line feed) but needs no
// regular-expression engine and allocates nothing per match.
//
//   RE_HAN_DEFAULT   ([\u{3400}-\u{4DBF}\u{4E00}-\u{9FFF}\u{F900}-\u{FAFF}\u{20000}-\u{2A6DF}
//                     \u{2A700}-\u{2B73F}\u{2B740}-\u{2B81F}\u{2B820}-\u{2CEAF}\u{2CEB0}-\u{2EBEF}
//                     \u{2F800}-\u{2FA1F}a-zA-Z0-9+#&\._%]+)
//   RE_SKIP_DEAFULT  (\r\n|\s)
//   RE_HAN_CUT_ALL   (the ideograph ranges above)+
//   RE_SKIP_CUT_ALL  [^a-zA-Z0-9+#\n]
//   RE_HAN           ([\u{4E00}-\u{9FD5}]+)
//   RE_SKIP          ([a-zA-Z0-9]+(?:.\d+)?%?)
#pragma once

#include <cstddef>
#include <string_view>

namespace morvik {

struct Match {
    std::size_t start;
    std::size_t end;
};

class Pattern {
public:
    using Finder = bool (*)(std::string_view text, std::size_t from, Match& out);

    constexpr Pattern(const char* source, Finder finder) : source_(source), finder_(finder) {}

    // The leftmost match that starts at or after `from`, if any.
    bool find(std::string_view text, std::size_t from, Match& out) const {
        return finder_(text, from, out);
    }
    bool is_match(std::string_view text) const {
        Match m;
        return finder_(text, 0, m);
    }
    // The regular expression this matcher implements.
    const char* source() const { return source_; }

private:
    const char* source_;
    Finder finder_;
};

// Each pattern is built once, on first use, under the language's thread-safe
// static initialisation, and is immutable afterwards.
const Pattern& RE_HAN_DEFAULT();
const Pattern& RE_SKIP_DEAFULT();
const Pattern& RE_HAN_CUT_ALL();
const Pattern& RE_SKIP_CUT_ALL();
namespace hmm {
const Pattern& RE_HAN();
const Pattern& RE_SKIP();
}  // namespace hmm

// Character classes the patterns are made of, exposed for tests and for the
// tagger.
bool is_cjk_ideograph(char32_t cp);   // the ideograph ranges of RE_HAN_CUT_ALL
bool is_decimal_digit(char32_t cp);   // general category Nd

}  // namespace morvik
