// Search-mode cut and tokenize: the precise cut, with the two- and
// three-character dictionary words inside each longer word added before it.
#include "engine/cut/search_words.hpp"

namespace morvik {

std::vector<std::string_view> Morvik::cut_for_search(std::string_view sentence, bool hmm) const {
    std::vector<std::string_view> out;
    AppendTo<std::string_view> append{out};
    WordSink sink(append);
    cut_for_search_to(sentence, hmm, sink);
    return out;
}

void Morvik::cut_for_search_to(std::string_view sentence, bool hmm, WordSink& out) const {
    auto emit = [&](std::string_view word) { out.push_back(word); };
    cut_for_search_each(sentence, hmm, emit);
}

std::vector<Token> Morvik::tokenize(std::string_view sentence, TokenizeMode mode, bool hmm) const {
    std::vector<Token> tokens;
    AppendTo<Token> append{tokens};
    Sink<Token> sink(append);
    tokenize_to(sentence, mode, hmm, sink);
    return tokens;
}

void Morvik::tokenize_to(std::string_view sentence, TokenizeMode mode, bool hmm,
                         Sink<Token>& tokens) const {
    auto emit = [&](std::string_view word, std::uint64_t start, std::uint64_t end) {
        tokens.push_back(Token{word, start, end});
    };
    tokenize_each(sentence, mode, hmm, emit);
}

}  // namespace morvik
