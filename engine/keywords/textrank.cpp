#include "engine/keywords/textrank.hpp"

#include <cstdint>

#include "engine/keywords/word_graph.hpp"
#include "engine/keywords/word_hash.hpp"
#include "engine/keywords/word_index.hpp"

namespace morvik::keywords {

namespace {

constexpr int kPasses = 20;

// Co-occurrence counts of ordered id pairs, kept in the order the pairs
// first occur so that the edge lists, and with them the last bits of the
// ranks, are the same on every platform and run. Open addressing over a
// flat array of pair numbers.
class PairCounts {
public:
    explicit PairCounts(std::size_t expected) : slots_(16) {
        while (slots_.size() / 2 < expected) slots_.resize(slots_.size() * 2);
        pairs_.reserve(expected);
    }

    void add(std::size_t u, std::size_t v) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = slot_of(u, v) & mask;
        for (;; i = (i + 1) & mask) {
            const std::size_t number = slots_[i];
            if (number == 0) break;
            CoOccurrence& pair = pairs_[number - 1];
            if (pair.u == u && pair.v == v) {
                ++pair.count;
                return;
            }
        }
        pairs_.push_back(CoOccurrence{u, v, 1});
        slots_[i] = pairs_.size();
        if (pairs_.size() > slots_.size() / 2) grow();
    }

    const std::vector<CoOccurrence>& pairs() const { return pairs_; }

private:
    static std::size_t slot_of(std::size_t u, std::size_t v) {
        return static_cast<std::size_t>(mix64(static_cast<std::uint64_t>(u) * 0x9E3779B97F4A7C15ULL ^
                                              static_cast<std::uint64_t>(v)));
    }

    void grow() {
        slots_.assign(slots_.size() * 2, 0);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t n = 0; n < pairs_.size(); ++n) {
            std::size_t i = slot_of(pairs_[n].u, pairs_[n].v) & mask;
            while (slots_[i] != 0) i = (i + 1) & mask;
            slots_[i] = n + 1;
        }
    }

    std::vector<std::size_t> slots_;  // pair number + 1; 0: an empty slot
    std::vector<CoOccurrence> pairs_;
};

}  // namespace

std::vector<TextRank::Scored> TextRank::candidates(std::string_view sentence,
                                                   const AllowedTags& allowed) const {
    const std::vector<Tag> tags = morvik_->tag(sentence, true);

    // Ids in order of first appearance for every word of an allowed tag,
    // one-character words and stop words included.
    WordIndex ids(tags.size() / 2);
    std::vector<std::size_t> id_at(tags.size(), 0);
    std::vector<bool> linkable(tags.size(), false);
    std::size_t linkable_count = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (!passes_pos_test(tags[i], allowed)) continue;
        id_at[i] = ids.id_of(tags[i].word);
        linkable[i] = passes_length_test(tags[i].word) && !is_stop_word(tags[i].word);
        linkable_count += linkable[i];
    }

    // Forward pairs of candidates less than span_ positions apart; the
    // positions between may hold anything.
    PairCounts counts(linkable_count * 2);
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (!linkable[i]) continue;
        for (std::size_t j = i + 1; j < i + span_ && j < tags.size(); ++j) {
            if (linkable[j]) counts.add(id_at[i], id_at[j]);
        }
    }

    const WordGraph graph(ids.size(), counts.pairs());
    const std::vector<double> ranks = graph.rank(kPasses);
    const std::vector<std::string_view>& words = ids.words();

    std::vector<Scored> scored;
    scored.reserve(words.size());
    for (std::size_t id = 0; id < words.size(); ++id) {
        scored.push_back(Scored{words[id], ranking_key(ranks[id])});
    }
    return scored;
}

std::vector<std::string> TextRank::extract_tags(std::string_view sentence, std::size_t top_k,
                                                std::vector<std::string> allowed_pos) const {
    const AllowedTags allowed(std::move(allowed_pos));
    const std::vector<Scored> scored = candidates(sentence, allowed);
    TopK<HeapNode> best(top_k);
    for (std::size_t id = 0; id < scored.size(); ++id) best.push(HeapNode{scored[id].rank, id});
    std::vector<std::string> keywords;
    for (const HeapNode& node : best.take()) keywords.emplace_back(scored[node.word_id].word);
    return keywords;
}

}  // namespace morvik::keywords
