// Owning handles for what the C interface returns, so that every early exit
// still releases it.
#pragma once

#include <memory>

#include "morvik.h"

namespace morvik_cli {

// Ties pointers from the C interface to the free function that matches their type, by way of
// std::unique_ptr. unique_ptr calls its deleter only for a non-null pointer, so an empty handle
// frees nothing. Moving a handle hands on the duty to free; after release() the caller has to free
// the pointer itself.
struct SegmenterDeleter {
    void operator()(Morvik* segmenter) const noexcept { morvik_free(segmenter); }
};

struct WordsDeleter {
    void operator()(CMorvikWords* words) const noexcept { morvik_words_free(words); }
};

struct TokensDeleter {
    void operator()(CMorvikTokens* tokens) const noexcept { morvik_tokens_free(tokens); }
};

struct TagsDeleter {
    void operator()(CMorvikTags* tags) const noexcept { morvik_tags_free(tags); }
};

struct TfidfDeleter {
    void operator()(MorvikTFIDF* extractor) const noexcept { morvik_tfidf_free(extractor); }
};

using SegmenterHandle = std::unique_ptr<Morvik, SegmenterDeleter>;
using WordsHandle = std::unique_ptr<CMorvikWords, WordsDeleter>;
using TokensHandle = std::unique_ptr<CMorvikTokens, TokensDeleter>;
using TagsHandle = std::unique_ptr<CMorvikTags, TagsDeleter>;
using TfidfHandle = std::unique_ptr<MorvikTFIDF, TfidfDeleter>;

}  // namespace morvik_cli
