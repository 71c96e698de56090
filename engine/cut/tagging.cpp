// Part-of-speech tags for the words of the precise cut, and the frequency at
// which a segment stays whole.
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/cut/tag_words.hpp"
#include "engine/morvik.hpp"
#include "engine/support/portable_math.hpp"

namespace morvik {

std::vector<Tag> Morvik::tag(std::string_view sentence, bool hmm) const {
    std::vector<Tag> tags;
    AppendTo<Tag> append{tags};
    Sink<Tag> sink(append);
    tag_to(sentence, hmm, sink);
    return tags;
}

void Morvik::tag_to(std::string_view sentence, bool hmm, Sink<Tag>& tags) const {
    auto forward = [&](std::string_view word, std::string_view tag) { tags.push_back(Tag{word, tag}); };
    tag_words(*this, sentence, hmm, forward);
}

std::uint64_t Morvik::suggest_freq(std::string_view segment) const {
    const double logtotal = log_total_;
    double acc = 0.0;
    // Always the cut without the HMM: that is the cut the result must keep
    // the segment whole in.
    auto each_word = [&](std::string_view word) {
        const auto index = lookup(word);
        const double f = index ? static_cast<double>(records_.freq(*index)) : 1.0;
        acc = (acc + math::ln(f)) - logtotal;
    };
    WordSink words(each_word);
    cut_to(segment, false, false, words);
    const double x = math::exp(logtotal + acc);
    // NaN (a segmenter whose total is 0) and values from 2^64 up, infinity
    // included, have no integer to truncate to: NaN counts as 0, the others
    // give the largest value. Below 2^64, e + 1 cannot wrap.
    if (x >= 0x1p64) return std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t e = std::isnan(x) ? 0 : static_cast<std::uint64_t>(x);
    const auto own = lookup(segment);
    const std::uint64_t cur = own ? records_.freq(*own) : 1;
    return e + 1 > cur ? e + 1 : cur;
}

}  // namespace morvik
