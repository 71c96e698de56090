// TextRank extraction: numbering the words, counting the pairs near each other, ranking.
#include "engine/keywords/textrank.hpp"

#include <cstdint>

#include "engine/keywords/hash_index.hpp"
#include "engine/keywords/word_graph.hpp"

namespace morvik::keywords {

namespace {

constexpr int kPasses = 20;

// An ordered pair of word ids, hashed under the process key: the ids follow
// the caller's text, so the pairs it holds could be chosen.
struct IdPair {
    std::size_t u;
    std::size_t v;
    bool operator==(const IdPair&) const = default;
};

struct IdPairHasher {
    HashKey key = process_hash_key();
    std::uint64_t operator()(const IdPair& pair) const { return pair_hash(key, pair.u, pair.v); }
};

// Co-occurrence counts of ordered id pairs, in the order the pairs first
// occur, so that the edge lists, and with them the last bits of the ranks,
// are the same on every platform and run whatever the hash key.
class PairCounts {
public:
    explicit PairCounts(std::size_t expected) : index_(expected) { counts_.reserve(expected); }

    void add(std::size_t u, std::size_t v) {
        const std::size_t number = index_.id_of(IdPair{u, v});
        if (number == counts_.size()) counts_.push_back(0);
        ++counts_[number];
    }

    std::vector<CoOccurrence> pairs() const {
        std::vector<CoOccurrence> pairs;
        pairs.reserve(counts_.size());
        for (std::size_t n = 0; n < counts_.size(); ++n) {
            pairs.push_back(CoOccurrence{index_.keys()[n].u, index_.keys()[n].v, counts_[n]});
        }
        return pairs;
    }

private:
    HashIndex<IdPair, IdPairHasher> index_;
    std::vector<std::size_t> counts_;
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
    const std::vector<std::string_view>& words = ids.keys();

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
