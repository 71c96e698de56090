// Part-of-speech tags for the words of the precise cut, and the frequency at
// which a segment stays whole.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "engine/cut/block_words.hpp"
#include "engine/morvik.hpp"
#include "engine/support/portable_math.hpp"
#include "engine/text/word_class.hpp"

namespace morvik {

std::vector<Tag> Morvik::tag(std::string_view sentence, bool hmm) const {
    std::vector<Tag> tags;
    AppendTo<Tag> append{tags};
    Sink<Tag> sink(append);
    tag_to(sentence, hmm, sink);
    return tags;
}

namespace {

// Tags the words of the cut as they come. A word that the route chose has
// its record kept by the route search; the others (the words the HMM cut,
// letters joined, punctuation and white space outside the blocks) are
// looked up.
//
// A record's tag lies behind two loads that mostly miss the cache: its
// entry in the record table, then the tag's bytes. So each word's tag is
// handed on two words later: its entry is fetched when the word comes, its
// tag's bytes when the next one does, and both are in the cache by the time
// the tag is read and copied. The tags leave in the same order; finish()
// hands on the last two.
class TagEachWord {
public:
    TagEachWord(const Morvik& m, Sink<Tag>& tags)
        : m_(m), tags_(tags), entries_(m.records().entries().data()) {}

    void enter_block(const BlockWords& words) { reader_.enter(words); }

    void operator()(std::string_view word) {
        std::optional<std::size_t> index;
        const std::size_t k = reader_.char_of(word);
        if (k != BlockWordsReader::kOutside && word.size() == reader_.words().lengths[k]) {
            const std::int32_t record = reader_.words().records[k];
            if (record >= 0) index = static_cast<std::size_t>(record);
        } else {
            index = m_.lookup(word);
        }
        if (index) __builtin_prefetch(entries_ + *index);
        step();
        fetched_ = Pending{word, index};
        has_fetched_ = true;
    }

    void finish() {
        step();
        step();
    }

private:
    struct Pending {
        std::string_view word;
        std::optional<std::size_t> index;
    };

    // Hands on the oldest tag and reads the entry of the next one.
    void step() {
        if (has_resolved_) tags_.push_back(resolved_);
        has_resolved_ = has_fetched_;
        if (!has_fetched_) return;
        has_fetched_ = false;
        // A dictionary word keeps its record's tag, even an empty one.
        const std::string_view tag =
            fetched_.index ? m_.records().tag(*fetched_.index) : word_class_tag(fetched_.word);
        __builtin_prefetch(tag.data());
        resolved_ = Tag{fetched_.word, tag};
    }

    const Morvik& m_;
    Sink<Tag>& tags_;
    const RecordStore::Entry* entries_;
    BlockWordsReader reader_;
    Pending fetched_;  // its record's entry on its way
    Tag resolved_;     // its tag's bytes on their way
    bool has_fetched_ = false;
    bool has_resolved_ = false;
};

}  // namespace

void Morvik::tag_to(std::string_view sentence, bool hmm, Sink<Tag>& tags) const {
    TagEachWord each_word(*this, tags);
    WordSink words(each_word);
    cut_to(sentence, false, hmm, words);
    each_word.finish();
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
