// TF-IDF extraction: counting the candidates of a text and weighing them by IDF.
#include "engine/keywords/tfidf.hpp"

#include "engine/support/fatal.hpp"
#include "engine/keywords/hash_index.hpp"

namespace morvik::keywords {

TFIDF TFIDF::new_with_morvik(const Morvik& morvik) {
    const IdfTable& table = builtin_idf_table();
    MORVIK_CHECK(table.size() > 0, "the built-in IDF table holds entries");
    return TFIDF(morvik, nullptr, table);
}

std::vector<TFIDF::HeapNode> TFIDF::candidates(std::string_view sentence,
                                               const AllowedTags& allowed) const {
    const std::vector<Tag> tags = morvik_->tag(sentence, false);
    // The words are views into the sentence or the dictionary's records,
    // so they outlive the tag list.
    WordIndex words(tags.size() / 2);
    std::vector<std::uint64_t> counts;
    for (const Tag& tag : tags) {
        // A rejected tag must not reach id_of, or its word would take an id and a score.
        if (!is_candidate(tag, allowed)) continue;
        const std::size_t id = words.id_of(tag.word);
        // Ids are dense, so a new word's id equals the present length of `counts`. The words a, b,
        // a get ids 0, 1, 0 and leave the counts 2, 1.
        if (id == counts.size()) counts.push_back(0);
        ++counts[id];
    }
    std::vector<HeapNode> scored;
    scored.reserve(counts.size());
    for (std::size_t id = 0; id < counts.size(); ++id) {
        const std::string_view word = words.keys()[id];
        const std::uint64_t* idf = idf_dict_.find(word);
        // Unsigned arithmetic: a product beyond 2^64 wraps.
        scored.push_back(HeapNode{(idf != nullptr ? *idf : idf_dict_.median_idf()) * counts[id], word});
    }
    return scored;
}

std::vector<std::string> TFIDF::extract_tags(std::string_view sentence, std::size_t top_k,
                                             std::vector<std::string> allowed_pos) const {
    const AllowedTags allowed(std::move(allowed_pos));
    TopK<HeapNode> best(top_k);
    // The node list dies with this loop; the words kept in `best` view the sentence or the
    // dictionary, not the list.
    for (const HeapNode& node : candidates(sentence, allowed)) best.push(node);
    std::vector<std::string> keywords;
    // Copied into strings, so the result depends on neither.
    for (const HeapNode& node : best.take()) keywords.emplace_back(node.word);
    return keywords;
}

}  // namespace morvik::keywords
