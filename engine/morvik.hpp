// The segmenter: a dictionary of words with frequencies and tags, and the
// operations that cut text with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/dictionary/compiled_file.hpp"
#include "engine/support/flat_array.hpp"
#include "engine/errors.hpp"
#include "engine/dictionary/line_source.hpp"
#include "engine/dictionary/record_store.hpp"
#include "engine/sparse_dag.hpp"
#include "engine/dictionary/word_index.hpp"
#include "engine/cut/word_sink.hpp"

namespace morvik {

// One dictionary entry, as views into the segmenter's record store; valid
// until the segmenter next changes.
struct Record {
    std::string_view word;  // never empty
    std::uint64_t freq;
    std::string_view tag;   // empty when the word came without one
};

// Best-route entry of one character start: the best total log-probability
// of the rest of the block and the exclusive end (a byte offset) of its
// first word.
struct RouteEntry {
    double score;
    std::uint64_t end;
};
using Route = std::vector<RouteEntry>;

// A word with its character offsets in the text: `start` counts the
// characters before it, `end` - `start` is its length in characters.
struct Token {
    std::string_view word;
    std::uint64_t start;
    std::uint64_t end;
};

enum class TokenizeMode { Default = 0, Search = 1 };

// A word and its part-of-speech tag (a view into a record or a fixed text).
struct Tag {
    std::string_view word;
    std::string_view tag;
};

namespace hmm {
struct Buffers;
}
namespace testing {
struct MorvikAccess;
}
struct CutScratch;
struct CheckedFile;

class Morvik {
public:
    // A segmenter without words.
    static Morvik empty() { return Morvik(); }

    // Not copyable: a copy duplicates every record with its trie cells and
    // logarithms (hundreds of thousands for the default dictionary), which no
    // caller should pay for by accident. clone() makes one on purpose;
    // moving is cheap and allowed.
    Morvik(Morvik&&) = default;
    Morvik& operator=(Morvik&&) = default;
    Morvik& operator=(const Morvik&) = delete;
    Morvik clone() const { return Morvik(*this); }

    // A segmenter filled from a dictionary text; the error when it does not
    // load.
    static std::variant<Morvik, Error> with_dict(LineSource& source);

    // A segmenter over a compiled dictionary, used in place: nothing is
    // parsed or built. The file's bytes stay referenced as long as the
    // segmenter (and anything copied from it) lives. Added words go to an
    // overlay trie and records of the segmenter's own, new frequencies of
    // the file's words beside its records (only the log-frequencies are
    // copied on the first change), so the file and other segmenters over it
    // never see the change.
    static std::variant<Morvik, Error> from_compiled(std::shared_ptr<const CompiledFile> file);
    // The same over a file checked already, which the segmenter holds.
    static Morvik from_checked(std::shared_ptr<const CheckedFile> checked);
    // Loads the entries of a compiled dictionary as loading the text it was
    // made from would, in their order. Checked whole first: on an error
    // nothing has changed.
    std::optional<Error> load_compiled(std::span<const std::byte> file);
    // The compiled form of this segmenter; `made_from` says what from.
    std::string compile(std::string_view made_from) const;

    // Reads a further dictionary text: new words are appended, known words
    // take the text's frequency (their tag stays). Stops at the first error,
    // keeping the lines applied before it and leaving `total` at 0.
    std::optional<Error> load_dict(LineSource& source);

    // Precise cut: consecutive words that together are the sentence. With
    // `hmm`, runs of single characters the route leaves go to the HMM.
    std::vector<std::string_view> cut(std::string_view sentence, bool hmm) const {
        return cut_internal(sentence, false, hmm);
    }
    // Full cut: every dictionary word of every block, overlapping.
    std::vector<std::string_view> cut_all(std::string_view sentence) const {
        return cut_internal(sentence, true, false);
    }
    // The same words handed to `words` one by one, with no list in between.
    void cut_to(std::string_view sentence, bool cut_all, bool hmm, WordSink& words) const;

    // Precise cut plus the two- and three-character dictionary words inside
    // each longer word, for indexing.
    std::vector<std::string_view> cut_for_search(std::string_view sentence, bool hmm) const;
    void cut_for_search_to(std::string_view sentence, bool hmm, WordSink& words) const;
    // The same, calling emit(word) for each word (engine/cut/search_words.hpp).
    template <class Emit>
    void cut_for_search_each(std::string_view sentence, bool hmm, Emit& emit) const;
    // The words of the precise cut (Default) or of the search cut (Search)
    // with their character offsets.
    std::vector<Token> tokenize(std::string_view sentence, TokenizeMode mode, bool hmm) const;
    void tokenize_to(std::string_view sentence, TokenizeMode mode, bool hmm, Sink<Token>& tokens) const;
    // The same, calling emit(word, start, end) for each token
    // (engine/cut/search_words.hpp).
    template <class Emit>
    void tokenize_each(std::string_view sentence, TokenizeMode mode, bool hmm, Emit& emit) const;
    // The precise cut with a part-of-speech tag for every word.
    std::vector<Tag> tag(std::string_view sentence, bool hmm) const;
    void tag_to(std::string_view sentence, bool hmm, Sink<Tag>& tags) const;
    // The frequency at which `segment` stays whole in the precise cut
    // without the HMM; never lower than its present frequency.
    std::uint64_t suggest_freq(std::string_view segment) const;
    // Inserts a word or gives a known one a new frequency (its tag stays);
    // without a frequency, suggest_freq decides. Returns the frequency now
    // stored. An empty word changes nothing and gives 0.
    std::uint64_t add_word(std::string_view word, std::optional<std::uint64_t> freq,
                           std::optional<std::string_view> tag);

    // The word graph and best route of one block.
    void dag(std::string_view block, StaticSparseDAG& graph) const;
    // The best route indexed by byte offset: route[i] for every character
    // start i, route[n] read as the block's end (grown to n + 1 entries).
    void calc(std::string_view block, const StaticSparseDAG& graph, Route& route) const;
    // The same route indexed by character: route[k] for the k-th character
    // (its `end` still a byte offset), `tail` at the block's end: 16 bytes
    // per character instead of per byte. `ring` is work room that may be
    // reused from call to call.
    void calc_by_char(std::string_view block, const StaticSparseDAG& graph, Route& route,
                      RouteEntry tail, std::vector<double>& ring) const;
    // The route the cut takes (with the block's end scored 0), in
    // scratch.word_lengths: the length in bytes of the best first word at
    // each character, with no graph stored. The walks go from the block's
    // end back, a group of characters at a time, and each position takes
    // its best route from its edges as they are found.
    void route_lengths(std::string_view block, CutScratch& scratch) const;
    // The same route, keeping beside it the record of each character's
    // route word (in scratch.word_records), for a consumer that asks which
    // records the block's words are.
    BlockWords route_keeping_records(std::string_view block, CutScratch& scratch) const;

    // Index of the record of `word`, if it is a dictionary word. A value of
    // the viewed trie that names no record of the file counts as absent.
    std::optional<std::size_t> lookup(std::string_view word) const { return index_.lookup(word); }

    std::size_t record_count() const { return records_.size(); }
    Record record(std::size_t index) const {
        return Record{records_.word(index), records_.freq(index), records_.tag(index)};
    }
    const RecordStore& records() const { return records_; }
    std::uint64_t total() const { return total_; }
    // ln(total()), as the route search uses it.
    double log_total() const { return log_total_; }
    std::uint64_t longest_word_len() const { return longest_word_len_; }

private:
    friend struct testing::MorvikAccess;

    Morvik() = default;
    Morvik(const Morvik&) = default;
    // Over an index made elsewhere, without first making an empty one.
    explicit Morvik(WordIndex index) : index_(std::move(index)) {}

    std::vector<std::string_view> cut_internal(std::string_view sentence, bool cut_all,
                                               bool hmm) const;

    // The index's logarithms, to change or append to.
    FlatArray<double>& own_log_freqs(std::size_t more = 0) { return index_.own_log_freqs(more); }

    void set_total(std::uint64_t total);
    void insert_record(std::string_view word, std::uint64_t freq, std::string_view tag);
    void set_freq(std::size_t index, std::uint64_t freq);
    // Appends a record without entering it in the trie.
    void append_record(std::string_view word, std::uint64_t freq, std::string_view tag);
    // Merges the records from `first_new` on that share a word, unless
    // they are known to be `increasing` (in strictly increasing byte order).
    // True when they were. Those records have no ln(freq) yet. When they
    // had to be sorted, `in_order` lists the records left from `first_new`
    // on, each with its word, in increasing order of word; else it is empty.
    bool merge_repeated_words(std::size_t first_new, bool increasing, SortedWords& in_order);
    // Enters the words of the records from `first_new` on in the index.
    // `increasing`: the records are known to be in strictly increasing byte
    // order, which spares the build its check.
    void add_to_trie(std::size_t first_new, bool increasing = false) { index_.add(records_, first_new, increasing); }

    static constexpr std::size_t kMaxRecords = std::size_t{1} << 31;

    [[noreturn]] static void not_a_graph_of(std::string_view block);
    // The trie entries of the block's characters and the offsets past them,
    // into scratch.char_slots and scratch.char_ends.
    void decode_chars(std::string_view block, CutScratch& scratch) const;
    // The block of the precise cut (WithAscii) or of the full cut that
    // starts at `start` of `text`, decoded as decode_chars does while it is
    // found; returns its end.
    template <bool WithAscii>
    std::size_t decode_block(std::string_view text, std::size_t start, CutScratch& scratch) const;
    // route_lengths and route_keeping_records of a block already decoded.
    template <bool KeepRecords>
    void route_lengths_impl(std::string_view block, CutScratch& scratch) const;
    void route_of_decoded(std::string_view block, CutScratch& scratch) const;
    BlockWords route_of_decoded_keeping_records(std::string_view block, CutScratch& scratch) const;
    template <class Store>
    void best_route(std::string_view block, const StaticSparseDAG& graph, double tail_score,
                    std::vector<double>& ring, Store&& store) const;
    // The precise cut's walk along the route, one for both cuts: `runs` is
    // LatinRuns or HmmRuns (cut.cpp), what becomes of the route's runs of
    // one-character words.
    class LatinRuns;
    class HmmRuns;
    template <class Runs>
    void precise_cut(std::string_view sentence, CutScratch& scratch, const Runs& runs, WordSink& words) const;
    // The walk of one block, decoded into `scratch`.
    template <class Runs>
    void route_walk(std::string_view block, CutScratch& scratch, const Runs& runs, WordSink& words) const;
    void full_cut(std::string_view sentence, CutScratch& scratch, WordSink& words) const;
    // The words of one block, decoded into `scratch`, for the full cut.
    void full_walk(std::string_view block, CutScratch& scratch, WordSink& words) const;

    RecordStore records_;
    // The words' records and the records' ln(freq); over a compiled file it
    // keeps the file, which records_ views too, alive.
    WordIndex index_;
    std::uint64_t total_ = 0;
    // ln(total_), kept with it so that the route search does not take it
    // once per block.
    double log_total_ = -std::numeric_limits<double>::infinity();
    std::uint64_t longest_word_len_ = 0;
};

}  // namespace morvik
