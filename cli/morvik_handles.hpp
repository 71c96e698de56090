// Owning handles for what the C interface returns, so that every early exit
// still releases it.
#pragma once

#include <memory>

#include "morvik.h"

namespace morvik_cli {

struct SegmenterDeleter {
    void operator()(Morvik* segmenter) const noexcept { morvik_free(segmenter); }
};

struct WordsDeleter {
    void operator()(CMorvikWords* words) const noexcept { morvik_words_free(words); }
};

using SegmenterHandle = std::unique_ptr<Morvik, SegmenterDeleter>;
using WordsHandle = std::unique_ptr<CMorvikWords, WordsDeleter>;

}  // namespace morvik_cli
