// Division of a text by a pattern into its matches and the stretches
// between them, in text order, covering the text without gap or overlap.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/text/patterns.hpp"

namespace morvik {

// One item of a split: a match of the pattern, or a non-empty stretch that
// no match covers. `text` views the split text from `start` to `end`.
struct SplitState {
    enum Kind { Matched, Unmatched };
    Kind kind;
    std::size_t start;
    std::size_t end;
    std::string_view text;
};

class SplitMatches {
public:
    SplitMatches(const Pattern& pattern, std::string_view text) : pattern_(pattern), text_(text) {}

    // The next item, or false once the text is exhausted (and every time
    // after that).
    bool next(SplitState& item) {
        if (has_pending_) {
            has_pending_ = false;
            item = matched(pending_);
            return true;
        }
        Match m;
        if (last_ >= text_.size() || !pattern_.find(text_, last_, m)) {
            if (last_ >= text_.size()) return false;
            item = {SplitState::Unmatched, last_, text_.size(), text_.substr(last_)};
            last_ = text_.size();
            return true;
        }
        if (m.start == last_) {
            last_ = m.end;
            item = matched(m);
            return true;
        }
        item = {SplitState::Unmatched, last_, m.start, text_.substr(last_, m.start - last_)};
        last_ = m.end;
        pending_ = m;
        has_pending_ = true;
        return true;
    }

private:
    SplitState matched(const Match& m) const {
        return {SplitState::Matched, m.start, m.end, text_.substr(m.start, m.end - m.start)};
    }

    const Pattern& pattern_;
    std::string_view text_;
    std::size_t last_ = 0;
    Match pending_{0, 0};
    bool has_pending_ = false;
};

}  // namespace morvik
