// The precise cut with a part-of-speech tag for every word, handed to a
// consumer the caller's code inlines: the C interface copies each word and
// its tag as they come, with no second call per word between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/cut/block_words.hpp"
#include "engine/cut/word_sink.hpp"
#include "engine/morvik.hpp"
#include "engine/text/word_class.hpp"

namespace morvik {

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
template <class Consume>
class TagEachWord {
public:
    // consume(word, tag) for every word, in order.
    TagEachWord(const Morvik& m, Consume& consume)
        : m_(m), consume_(consume), entries_(m.records().entries().data()) {}

    void enter_block(const BlockWords& words) { reader_.enter(words); }

    void operator()(std::string_view word) {
        std::ptrdiff_t record = reader_.record_of(word);
        if (record == BlockWordsReader::kNotRouteWord) {
            const auto index = m_.lookup(word);
            record = index ? static_cast<std::ptrdiff_t>(*index) : -1;
        }
        if (record >= 0) __builtin_prefetch(entries_ + record);
        // Only the first two words of a cut find fewer than two before them.
        if (seen_ >= 2) consume_(resolved_word_, resolved_tag_);
        if (seen_ >= 1) resolve();
        fetched_word_ = word;
        fetched_record_ = record;
        ++seen_;
    }

    void finish() {
        if (seen_ >= 2) consume_(resolved_word_, resolved_tag_);
        if (seen_ >= 1) {
            resolve();
            consume_(resolved_word_, resolved_tag_);
        }
        seen_ = 0;
    }

private:
    // The tag of the word fetched last, whose bytes are then fetched.
    void resolve() {
        // A dictionary word keeps its record's tag, even an empty one.
        resolved_tag_ = fetched_record_ >= 0 ? m_.records().tag(static_cast<std::size_t>(fetched_record_))
                                             : word_class_tag(fetched_word_);
        __builtin_prefetch(resolved_tag_.data());
        resolved_word_ = fetched_word_;
    }

    const Morvik& m_;
    Consume& consume_;
    const RecordStore::Entry* entries_;
    BlockWordsReader reader_;
    std::size_t seen_ = 0;
    std::string_view fetched_word_;  // its record's entry on its way
    std::ptrdiff_t fetched_record_ = -1;
    std::string_view resolved_word_;  // its tag's bytes on their way
    std::string_view resolved_tag_;
};

// The precise cut of `sentence`, each word with its tag given to
// consume(word, tag).
template <class Consume>
void tag_words(const Morvik& m, std::string_view sentence, bool hmm, Consume& consume) {
    TagEachWord<Consume> each_word(m, consume);
    WordSink words(each_word);
    m.cut_to(sentence, false, hmm, words);
    each_word.finish();
}

}  // namespace morvik
