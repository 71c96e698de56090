// Precise and full cuts of a sentence.
#include <algorithm>
#include <type_traits>

#include "engine/cut/block_matches.hpp"
#include "engine/cut/block_words.hpp"
#include "engine/cut/cut_scratch.hpp"
#include "engine/support/fatal.hpp"
#include "engine/hmm.hpp"
#include "engine/morvik.hpp"
#include "engine/text/block_scan.hpp"
#include "engine/text/patterns.hpp"
#include "engine/text/split_matches.hpp"
#include "engine/text/utf8.hpp"

namespace morvik {
namespace {

void append_chars(std::string_view text, WordSink& words) {
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t len = utf8::char_len(static_cast<unsigned char>(text[pos]));
        words.push_back(text.substr(pos, len));
        pos += len;
    }
}

// The text between the blocks of the full cut: the matches of
// RE_SKIP_CUT_ALL and the stretches between them, each a word.
void cut_skip_text(std::string_view skip_text, WordSink& words) {
    SplitMatches split(RE_SKIP_CUT_ALL(), skip_text);
    SplitState item;
    while (split.next(item)) {
        if (!item.text.empty()) words.push_back(item.text);
    }
}

}  // namespace

// What the route walk does with a run of the one-character words the route
// leaves: without the HMM, only runs of ASCII letters and digits are joined,
// into one word.
class Morvik::LatinRuns {
public:
    static bool joins(std::string_view block, std::size_t x, bool one_char) {
        return one_char && utf8::is_ascii_alnum(static_cast<unsigned char>(block[x]));
    }
    static void flush(std::string_view run, const BlockMatches::CharSlot*, std::size_t, WordSink& words) {
        words.push_back(run);
    }
};

// With the HMM, every run of one-character words is taken; the HMM cuts
// the runs that are neither one character nor a dictionary word. A run
// comes with its characters' entries in the trie's id map, `chars` of them.
class Morvik::HmmRuns {
public:
    HmmRuns(const Morvik& morvik, hmm::Buffers& buffers) : morvik_(morvik), buffers_(buffers) {}
    static bool joins(std::string_view, std::size_t, bool one_char) { return one_char; }
    void flush(std::string_view run, const BlockMatches::CharSlot* slots, std::size_t chars,
               WordSink& words) const {
        if (chars == 1) {
            words.push_back(run);
        } else if (morvik_.index_.lookup(run, slots, chars)) {
            // A run that is itself a dictionary word keeps the route's choice
            // of single characters.
            append_chars(run, words);
        } else {
            hmm::cut_with_allocated_memory(run, words, buffers_);
        }
    }

private:
    const Morvik& morvik_;
    hmm::Buffers& buffers_;
};

std::vector<std::string_view> Morvik::cut_internal(std::string_view sentence, bool cut_all,
                                                   bool hmm) const {
    std::vector<std::string_view> words;
    AppendTo<std::string_view> append{words};
    WordSink sink(append);
    cut_to(sentence, cut_all, hmm, sink);
    return words;
}

void Morvik::cut_to(std::string_view sentence, bool cut_all, bool hmm, WordSink& words) const {
    // The characters, the route and the HMM buffers serve every block of the
    // sentence, and the next call on this thread after this one.
    ScratchLease scratch;
    if (cut_all) {
        full_cut(sentence, *scratch, words);
    } else if (hmm) {
        precise_cut(sentence, *scratch, HmmRuns(*this, scratch->hmm), words);
    } else {
        precise_cut(sentence, *scratch, LatinRuns(), words);
    }
}

// The full cut: the blocks (the runs of RE_HAN_CUT_ALL) give every
// dictionary word in them; the text between them is split by
// RE_SKIP_CUT_ALL.
void Morvik::full_cut(std::string_view sentence, CutScratch& scratch, WordSink& words) const {
    const auto* p = reinterpret_cast<const unsigned char*>(sentence.data());
    const std::size_t n = sentence.size();
    std::size_t pos = 0;
    while (pos < n) {
        std::size_t start = pos, len;
        while (pos < n && !block_scan::starts_block<false>(p, pos, len)) pos += len;
        if (pos > start) cut_skip_text(sentence.substr(start, pos - start), words);
        if (pos == n) return;
        start = pos;
        pos = decode_block<false>(sentence, start, scratch);
        full_walk(sentence.substr(start, pos - start), scratch, words);
    }
}

// The precise cut: the blocks (the runs of RE_HAN_DEFAULT) go along their
// route; between them every character is a word, but for a CR LF pair,
// as RE_SKIP_DEAFULT splits that text.
template <class Runs>
void Morvik::precise_cut(std::string_view sentence, CutScratch& scratch, const Runs& runs, WordSink& words) const {
    const auto* p = reinterpret_cast<const unsigned char*>(sentence.data());
    const std::size_t n = sentence.size();
    std::size_t pos = 0;
    while (pos < n) {
        std::size_t len;
        while (!block_scan::starts_block<true>(p, pos, len)) {
            if (p[pos] == '\r' && pos + 1 < n && p[pos + 1] == '\n') len = 2;
            words.push_back(sentence.substr(pos, len));
            pos += len;
            if (pos == n) return;
        }
        const std::size_t start = pos;
        pos = decode_block<true>(sentence, start, scratch);
        route_walk(sentence.substr(start, pos - start), scratch, runs, words);
    }
}

namespace {

// decode_stretch into the slots and ends of a block that starts at
// `block`, in a function of its own: with no call in its loop, the loop
// keeps all it reads in registers.
template <bool WithAscii>
[[gnu::noinline]] const unsigned char* decode_stretch_into(const BlockMatches& matches, const unsigned char* q,
                                                           const unsigned char* end, std::size_t room,
                                                           const unsigned char* block, BlockMatches::CharSlot* s,
                                                           std::size_t* e, std::size_t& count) {
    const BlockMatches::Walker walker = matches.walker();
    return block_scan::decode_stretch<WithAscii>(q, end, room, count,
                                                 [&](auto c, const unsigned char* after, std::size_t i) {
                                                     if constexpr (std::is_same_v<decltype(c), block_scan::ThreeBytes>) {
                                                         s[i] = walker.bmp_slot(c.run(), c.low());
                                                     } else {
                                                         s[i] = walker.slot(c);
                                                     }
                                                     e[i] = static_cast<std::size_t>(after - block);
                                                 });
}

}  // namespace

template <bool WithAscii>
std::size_t Morvik::decode_block(std::string_view text, std::size_t start, CutScratch& scratch) const {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    const unsigned char* const block = p + start;
    std::vector<std::pair<std::size_t, std::int32_t>> extra;
    const BlockMatches matches = index_.matches(text, extra);
    FlatArray<BlockMatches::CharSlot>& slots = scratch.char_slots;
    FlatArray<std::size_t>& ends = scratch.char_ends;
    slots.clear();
    ends.clear();
    // The room grows a step at a time, as the block turns out longer: a
    // block is most often far shorter than the text after its start.
    constexpr std::size_t kFirstRoom = 256;
    const unsigned char* q = block;
    for (;;) {
        const std::size_t more = std::min(static_cast<std::size_t>(end - q), std::max(kFirstRoom, slots.size()));
        slots.make_room(more);
        ends.make_room(more);
        BlockMatches::CharSlot* const s = slots.data() + slots.size();
        std::size_t* const e = ends.data() + ends.size();
        std::size_t taken = 0;
        for (;;) {
            std::size_t count;
            q = decode_stretch_into<WithAscii>(matches, q, end, more - taken, block, s + taken, e + taken, count);
            taken += count;
            if (taken == more) break;
            const char32_t cp = block_scan::four_byte_ideograph(q, end);
            if (cp == 0) break;
            q += 4;
            s[taken] = matches.slot_of(cp);
            e[taken++] = static_cast<std::size_t>(q - block);
        }
        slots.extend(taken);
        ends.extend(taken);
        if (taken < more || q == end) return static_cast<std::size_t>(q - p);
    }
}

void Morvik::full_walk(std::string_view block, CutScratch& scratch, WordSink& words) const {
    std::vector<std::pair<std::size_t, std::int32_t>> extra;
    const BlockMatches matches = index_.matches(block, extra);
    const std::size_t chars = scratch.char_slots.size();
    const BlockMatches::CharSlot* const slots = scratch.char_slots.data();
    const std::size_t* const ends = scratch.char_ends.data();
    // The words in the order of their starts, and at each start of their
    // ends, as the walks find them: no graph in between.
    constexpr std::size_t kGroup = BlockMatches::kGroupSize;
    BlockMatches::Group group;
    for (std::size_t group_start = 0; group_start < chars; group_start += kGroup) {
        const std::size_t in_group = std::min(kGroup, chars - group_start);
        matches.walk_group(slots + group_start, ends + group_start, chars - group_start, in_group, group);
        for (std::size_t g = 0; g < in_group; ++g) {
            const std::size_t k = group_start + g;
            const std::size_t i = k == 0 ? 0 : ends[k - 1];
            matches.words_at(group, g, ends + k, i,
                             [&](std::int32_t, std::size_t end, std::size_t) { words.push_back(block.substr(i, end - i)); });
        }
    }
}

// The precise cut of a block: the route's words in order, the runs that
// `runs` joins handed to it whole.
template <class Runs>
void Morvik::route_walk(std::string_view block, CutScratch& scratch, const Runs& runs, WordSink& words) const {
    // The route, kept as the best first word's length at each character;
    // for a consumer that reads the blocks, with the record of each of
    // those words.
    if (words.reads_blocks()) {
        words.enter_block(route_of_decoded_keeping_records(block, scratch));
    } else {
        route_of_decoded(block, scratch);
    }
    const std::uint32_t* lengths = scratch.word_lengths.data();
    const std::size_t* ends = scratch.char_ends.data();
    const BlockMatches::CharSlot* slots = scratch.char_slots.data();
    const std::size_t chars = scratch.char_ends.size();
    std::size_t x = 0;
    std::size_t k = 0;  // the character x starts
    std::size_t run_start = 0;
    std::size_t run_first = 0;  // the character run_start starts
    bool in_run = false;
    while (x < block.size()) {
        const std::size_t y = x + lengths[k];
        // Past the word's characters, by their ends: the next word's
        // character follows the last one whose end is y.
        const std::size_t first = k;
        do ++k; while (k < chars && ends[k - 1] < y);
        if (runs.joins(block, x, k - first == 1)) {
            if (!in_run) {
                run_start = x;
                run_first = first;
                in_run = true;
            }
        } else {
            if (in_run) {
                runs.flush(block.substr(run_start, x - run_start), slots + run_first, first - run_first, words);
                in_run = false;
            }
            words.push_back(block.substr(x, y - x));
        }
        x = y;
    }
    if (in_run) runs.flush(block.substr(run_start), slots + run_first, chars - run_first, words);
}

}  // namespace morvik
