// The HMM segmenter into a vector of words, for the tests and the
// benchmarks; the cuts give it a sink and buffers of their own.
#include <string_view>
#include <vector>

#include "engine/cut/word_sink.hpp"
#include "engine/hmm.hpp"

namespace morvik::hmm {

void cut_with_allocated_memory(std::string_view sentence, std::vector<std::string_view>& words,
                               Buffers& buffers) {
    AppendTo<std::string_view> append{words};
    WordSink sink(append);
    cut_with_allocated_memory(sentence, sink, buffers);
}

void cut(std::string_view sentence, std::vector<std::string_view>& words) {
    Buffers buffers;
    cut_with_allocated_memory(sentence, words, buffers);
}

}  // namespace morvik::hmm
