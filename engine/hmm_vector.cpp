// The HMM segmenter into a vector of words, for the tests and the
// benchmarks; the cuts give it a sink and buffers of their own.
#include <string_view>
#include <vector>

#include "engine/cut/word_sink.hpp"
#include "engine/hmm.hpp"
#include "engine/text/utf8.hpp"

namespace morvik::hmm {

void cut_with_allocated_memory(std::string_view sentence, std::vector<std::string_view>& words,
                               Buffers& buffers) {
    AppendTo<std::string_view> append{words};
    WordSink sink(append);
    cut_with_allocated_memory(sentence, sink, buffers);
}

void cut(std::string_view sentence, std::vector<std::string_view>& words) {
    Buffers buffers;
    const std::size_t chars = utf8::count_chars(sentence);
    buffers.scores.assign(4 * chars, 0.0);
    buffers.prev_states.assign(4 * chars, NONE);
    buffers.best_path.assign(chars, B);
    cut_with_allocated_memory(sentence, words, buffers);
}

}  // namespace morvik::hmm
