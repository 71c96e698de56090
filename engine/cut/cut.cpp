// Precise and full cuts of a sentence.
#include "engine/cut/block_words.hpp"
#include "engine/cut/cut_scratch.hpp"
#include "engine/support/fatal.hpp"
#include "engine/hmm.hpp"
#include "engine/morvik.hpp"
#include "engine/text/patterns.hpp"
#include "engine/text/split_matches.hpp"
#include "engine/text/utf8.hpp"

namespace morvik {
namespace {

// The characters of the word block[x, y), stepping from lead byte to lead
// byte: the walks along a route indexed by character need it per word.
std::size_t chars_of_word(std::string_view block, std::size_t x, std::size_t y) {
    std::size_t chars = 0;
    for (; x < y; x += utf8::char_len(static_cast<unsigned char>(block[x]))) ++chars;
    return chars;
}

void append_chars(std::string_view text, WordSink& words) {
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t len = utf8::char_len(static_cast<unsigned char>(text[pos]));
        words.push_back(text.substr(pos, len));
        pos += len;
    }
}

void cut_skip_text(std::string_view skip_text, bool cut_all, const Pattern& skip_pattern,
                   WordSink& words) {
    SplitMatches split(skip_pattern, skip_text);
    SplitState item;
    while (split.next(item)) {
        if (item.text.empty()) continue;
        // Unmatched stretches hold no match of the skip pattern.
        if (cut_all || item.kind == SplitState::Matched) {
            words.push_back(item.text);
        } else {
            append_chars(item.text, words);
        }
    }
}

}  // namespace

// What the route walk does with a run of the one-character words the route
// leaves: without the HMM, only runs of ASCII letters and digits are joined,
// into one word.
class Morvik::LatinRuns {
public:
    static bool joins(std::string_view block, std::size_t x, std::size_t y) {
        return y == x + 1 && utf8::is_ascii_alnum(static_cast<unsigned char>(block[x]));
    }
    static void flush(std::string_view run, WordSink& words) { words.push_back(run); }
};

// With the HMM, every run of one-character words is taken; the HMM cuts
// the runs that are neither one character nor a dictionary word.
class Morvik::HmmRuns {
public:
    HmmRuns(const Morvik& morvik, hmm::Buffers& buffers) : morvik_(morvik), buffers_(buffers) {}
    static bool joins(std::string_view block, std::size_t x, std::size_t y) {
        return utf8::char_len(static_cast<unsigned char>(block[x])) == y - x;
    }
    void flush(std::string_view run, WordSink& words) const {
        if (utf8::is_single_char(run)) {
            words.push_back(run);
        } else if (morvik_.lookup(run)) {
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
    // The graph, the route and the HMM buffers serve every block of the
    // sentence, and the next call on this thread after this one.
    ScratchLease scratch;

    const Pattern& block_pattern = cut_all ? RE_HAN_CUT_ALL() : RE_HAN_DEFAULT();
    const Pattern& skip_pattern = cut_all ? RE_SKIP_CUT_ALL() : RE_SKIP_DEAFULT();

    SplitMatches blocks(block_pattern, sentence);
    SplitState item;
    while (blocks.next(item)) {
        MORVIK_CHECK(!item.text.empty(), "!block.is_empty()");
        if (item.kind == SplitState::Matched) {
            if (cut_all) {
                full_walk(item.text, scratch->graph, words);
            } else if (hmm) {
                route_walk(item.text, *scratch, HmmRuns(*this, scratch->hmm), words);
            } else {
                route_walk(item.text, *scratch, LatinRuns(), words);
            }
        } else {
            cut_skip_text(item.text, cut_all, skip_pattern, words);
        }
    }
}

void Morvik::full_walk(std::string_view block, StaticSparseDAG& graph, WordSink& words) const {
    dag(block, graph);
    // The runs come in the order of the character starts.
    const StaticSparseDAG::Slot* slot = graph.slots();
    const StaticSparseDAG::Slot* const end = slot + graph.slot_count();
    for (std::size_t s = 0; s < block.size(); ++slot) {
        if (slot == end) not_a_graph_of(block);
        if (slot->len != 0) {
            words.push_back(block.substr(s, slot->len));
        } else {
            s += utf8::char_len(static_cast<unsigned char>(block[s]));
        }
    }
    graph.clear();
}

// The precise cut of a block: the route's words in order, the runs that
// `runs` joins handed to it whole.
template <class Runs>
void Morvik::route_walk(std::string_view block, CutScratch& scratch, const Runs& runs, WordSink& words) const {
    // The route, kept as the best first word's length at each character;
    // for a consumer that reads the blocks, with the record of each of
    // those words.
    if (words.reads_blocks()) {
        words.enter_block(route_keeping_records(block, scratch));
    } else {
        route_lengths(block, scratch);
    }
    const std::uint32_t* lengths = scratch.word_lengths.data();
    std::size_t x = 0;
    std::size_t k = 0;  // the character x starts
    std::size_t run_start = 0;
    bool in_run = false;
    while (x < block.size()) {
        const std::size_t y = x + lengths[k];
        k += chars_of_word(block, x, y);
        if (runs.joins(block, x, y)) {
            if (!in_run) {
                run_start = x;
                in_run = true;
            }
        } else {
            if (in_run) {
                runs.flush(block.substr(run_start, x - run_start), words);
                in_run = false;
            }
            words.push_back(block.substr(x, y - x));
        }
        x = y;
    }
    if (in_run) runs.flush(block.substr(run_start), words);
}

}  // namespace morvik
