// The C exports: conversion of caller bytes, copying of engine results into
// C records, ownership, and failure reports on standard error.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/cut/search_words.hpp"
#include "engine/cut/tag_words.hpp"
#include "engine/dictionary/compiled_dict.hpp"
#include "engine/dictionary/compiled_file.hpp"
#include "engine/dictionary/compiled_table.hpp"
#include "engine/dictionary/dict_format.hpp"
#include "engine/support/fatal.hpp"
#include "engine/dictionary/file_line_source.hpp"
#include "engine/keywords/textrank.hpp"
#include "engine/keywords/tfidf.hpp"
#include "engine/morvik.hpp"
#include "engine/text/utf8.hpp"
#include "interface/list_allocator.hpp"
#include "morvik.h"

#if defined(_WIN32)
#define MORVIK_EXPORT extern "C" __declspec(dllexport)
#else
#define MORVIK_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// The opaque handles of the C interface.
struct Morvik {
    morvik::Morvik engine;
};
struct MorvikTFIDF {
    morvik::keywords::TFIDF extractor;
};

namespace {

// Non-null addresses for empty strings and empty arrays; never read or freed.
char empty_bytes[1];
template <class Element>
Element empty_elements[1];

void report(const char* message, const std::string& cause) {
    std::fprintf(stderr, "%s: %s\n", message, cause.c_str());
}

bool handle_missing(const void* handle, const char* export_name) {
    if (handle) return false;
    std::fprintf(stderr, "%s: the segmenter handle is null\n", export_name);
    return true;
}

bool extractor_missing(const MorvikTFIDF* extractor, const char* export_name) {
    if (extractor) return false;
    std::fprintf(stderr, "%s: the extractor handle is null\n", export_name);
    return true;
}

// What every word of a list passes through (its block, its copy, its
// element) is inlined into the loop that fills the list: a call per word
// costs as much as the work.
#define MORVIK_PER_WORD inline __attribute__((always_inline))
#define MORVIK_PER_WORD_LAMBDA __attribute__((always_inline))

// Every block handed to the caller comes from the list allocator and goes
// back to it with the same size, which each record states.
// A list is built and released through one look-up of the thread's cache.
using morvik::list_memory::ThreadAccess;

template <class T>
MORVIK_PER_WORD T* allocate(ThreadAccess& memory, std::size_t count) {
    void* p = memory.allocate(count * sizeof(T));
    if (!p) morvik::fatal_out_of_memory();
    return static_cast<T*>(p);
}

template <class T>
void release(ThreadAccess& memory, T* block, std::size_t count) {
    memory.release(block, count * sizeof(T));
}

// Caller text: exactly `len` bytes, made UTF-8 by the lossy rule.
std::string_view caller_text(const char* text, std::uint64_t len, std::string& storage) {
    if (len == 0) return {};
    return morvik::utf8::to_text_lossy(std::string_view(text, static_cast<std::size_t>(len)), storage);
}

// Copies n bytes, sizeof(Word) <= n <= 2 * sizeof(Word), as two words that
// may overlap: the first and the last sizeof(Word) bytes.
template <class Word>
MORVIK_PER_WORD void copy_two_words(char* to, const char* from, std::size_t n) {
    Word head, tail;
    std::memcpy(&head, from, sizeof(Word));
    std::memcpy(&tail, from + n - sizeof(Word), sizeof(Word));
    std::memcpy(to, &head, sizeof(Word));
    std::memcpy(to + n - sizeof(Word), &tail, sizeof(Word));
}

// Copies n > 0 bytes. Words are short (about 5 bytes on average in news
// text), and a call to memcpy costs more than such a copy: up to 16 bytes
// move as two loads and two stores that may overlap, never touching a byte
// outside either range.
MORVIK_PER_WORD void copy_word_bytes(char* to, const char* from, std::size_t n) {
    if (n > 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        copy_two_words<std::uint64_t>(to, from, n);
    } else if (n >= 4) {
        copy_two_words<std::uint32_t>(to, from, n);
    } else {
        // 1 to 3 bytes: the first, the middle and the last, which coincide
        // for shorter words.
        const char first = from[0], middle = from[n / 2], last = from[n - 1];
        to[0] = first;
        to[n / 2] = middle;
        to[n - 1] = last;
    }
}

// The copy of copy_string for an empty string (no block) or one whose
// block the cache does not have at hand.
char* copy_string_slow(ThreadAccess& memory, std::string_view s) {
    if (s.empty()) return empty_bytes;
    char* block = allocate<char>(memory, s.size());
    std::memcpy(block, s.data(), s.size());
    return block;
}

MORVIK_PER_WORD CMorvikStr copy_string(ThreadAccess& memory, std::string_view s) {
    // The inline classes take no empty string: one test for both.
    auto* block = static_cast<char*>(memory.allocate_inline(s.size()));
    if (block) copy_word_bytes(block, s.data(), s.size());
    else block = copy_string_slow(memory, s);
    return CMorvikStr{block, s.size(), true};
}

// copy_string within an allocation run of `memory` (a list whose strings
// are copied one by one as the engine hands them over).
MORVIK_PER_WORD CMorvikStr copy_string(ThreadAccess& memory, morvik::list_memory::detail::ClassLists* run,
                                       std::string_view s) {
    auto* block = static_cast<char*>(ThreadAccess::allocate_in_run(run, s.size()));
    if (block) copy_word_bytes(block, s.data(), s.size());
    else block = copy_string_slow(memory, s);
    return CMorvikStr{block, s.size(), true};
}

// Whether any of n > 0 bytes has its high bit set, read as copy_word_bytes
// reads them: a tag is one to three ASCII letters, and a loop over its
// bytes costs more than the few loads that cover it.
MORVIK_PER_WORD bool has_high_byte(const char* p, std::size_t n) {
    if (n >= 8) {
        std::uint64_t high = 0;
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            high |= w;
        }
        std::uint64_t tail;
        std::memcpy(&tail, p + n - 8, 8);
        return ((high | tail) & 0x8080808080808080ull) != 0;
    }
    if (n >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, p + n - 4, 4);
        return ((head | tail) & 0x80808080u) != 0;
    }
    return ((static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[n / 2]) |
             static_cast<unsigned char>(p[n - 1])) & 0x80) != 0;
}

// The bytes of a string the library owns, released; the record stays as it
// was. For the strings of a list being freed whole, whose records go with
// their array.
MORVIK_PER_WORD void release_owned_bytes(ThreadAccess& memory, const CMorvikStr& s) {
    if (s.owned && s.data && s.len > 0) release(memory, const_cast<char*>(s.data), static_cast<std::size_t>(s.len));
}

// A tag as copy_string copies it, checked again in the copy: a tag of a
// mapped file was checked where it was read, but the file may have been
// rewritten in place since, and a caller must never get a tag that is not
// UTF-8. Such a tag is the empty one, as where it was read.
MORVIK_PER_WORD CMorvikStr copy_tag(ThreadAccess& memory, morvik::list_memory::detail::ClassLists* run,
                                    std::string_view tag) {
    CMorvikStr copy = copy_string(memory, run, tag);
    const std::string_view copied(copy.data, static_cast<std::size_t>(copy.len));
    // Tags are nearly always a few ASCII letters.
    if (!copied.empty() && has_high_byte(copied.data(), copied.size()) && !morvik::utf8::validate(copied).ok) {
        release_owned_bytes(memory, copy);
        copy = CMorvikStr{empty_bytes, 0, true};
    }
    return copy;
}

// What morvik_str_free does: the bytes released, the record marked as
// owning nothing.
void release_string(ThreadAccess& memory, CMorvikStr* s) {
    if (!s) return;
    release_owned_bytes(memory, *s);
    if (!s->owned || !s->data) return;
    s->data = nullptr;
    s->len = 0;
    s->owned = false;
}

// A list record: one header and an array of exactly as many elements as the
// engine result has (a placeholder when there are none), each element made
// from one item of the result by `make_element`.
template <class List, class Element, class Items, class MakeElement>
List* make_list(Element* List::*elements, const Items& items, MakeElement make_element) {
    ThreadAccess memory;
    Element* array = empty_elements<Element>;
    if (!items.empty()) {
        array = allocate<Element>(memory, items.size());
        for (std::size_t i = 0; i < items.size(); ++i) array[i] = make_element(memory, items[i]);
    }
    auto* list = allocate<List>(memory, 1);
    list->*elements = array;
    list->len = items.size();
    return list;
}

// Releases a list built by make_list: the bytes of every element's strings
// as morvik_str_free would release them, then the array, then the header.
// The records are not marked released first: nothing reads them again.
// `release_element` hands each string of an element to the releaser it is
// given: the blocks of the list go back as one run when the cache allows.
template <class List, class Element, class ReleaseElement>
void free_list(List* list, Element* List::*elements, ReleaseElement release_element) {
    if (!list) return;
    ThreadAccess memory;
    // A list of another copy of the library is left whole.
    if (!memory.accepts(list, sizeof(List))) return;
    if (memory.begin_run()) {
        auto* const lists = memory.run_lists();
        const std::uintptr_t owner = lists->owner;
        for (Element *e = list->*elements, *const end = e + list->len; e != end; ++e) {
            release_element([&](const CMorvikStr& s) MORVIK_PER_WORD_LAMBDA {
                // One compare tells a block of the inline classes, which
                // nearly every string has, from an empty string (it wraps)
                // and from a larger block.
                const std::uint64_t last = s.len - 1;
                if (last < morvik::list_memory::detail::kInlineLargest) {
                    if (s.owned && s.data)
                        memory.release_in_run(lists, owner, const_cast<char*>(s.data), static_cast<std::size_t>(last) + 1);
                } else if (s.len > 0 && s.owned && s.data) {
                    memory.release_in_run(lists, owner, const_cast<char*>(s.data), static_cast<std::size_t>(s.len));
                }
            }, *e);
        }
        memory.end_run();
    } else {
        for (Element *e = list->*elements, *const end = e + list->len; e != end; ++e) {
            release_element([&](const CMorvikStr& s) { release_owned_bytes(memory, s); }, *e);
        }
    }
    // Read again from the header, which stays whole until the last release:
    // the loop keeps fewer values in registers.
    if (list->len > 0) release(memory, list->*elements, static_cast<std::size_t>(list->len));
    release(memory, list, 1);
}

// The elements of a list whose length is known only once the engine has
// handed over its last item: grown in a malloc block, then adopted by the
// list allocator at its exact size.
template <class Element>
class GrowingArray {
public:
    GrowingArray() = default;
    // Room for the elements a text of `text_bytes` bytes usually gives, one
    // per two bytes at most (the full cut of news text gives about 0.46),
    // so that a line's list is grown once, not doubled from a small start.
    // Capped, so that a huge text does not reserve its bound in advance.
    explicit GrowingArray(std::size_t text_bytes)
        : first_capacity_(std::clamp<std::size_t>(text_bytes / 2, 64, std::size_t{1} << 14)) {}
    GrowingArray(const GrowingArray&) = delete;
    GrowingArray& operator=(const GrowingArray&) = delete;
    ~GrowingArray() { std::free(data_); }

    MORVIK_PER_WORD void push_back(const Element& e) {
        if (next_ == end_) grow();
        *next_++ = e;
    }

    // The list record of the elements; the array is the list's from then on.
    template <class List>
    List* finish(Element* List::*elements) {
        Element* array = empty_elements<Element>;
        const auto size = static_cast<std::size_t>(next_ - data_);
        if (size > 0) {
            array = static_cast<Element*>(morvik::list_memory::adopt(data_, size * sizeof(Element)));
            if (!array) morvik::fatal_out_of_memory();
            data_ = nullptr;
        }
        auto* list = allocate<List>(memory_, 1);
        list->*elements = array;
        list->len = size;
        next_ = end_ = data_;
        return list;
    }

    // A copy of `s` for an element, or of a tag (see copy_tag).
    MORVIK_PER_WORD CMorvikStr copy(std::string_view s) { return copy_string(memory_, run_, s); }
    MORVIK_PER_WORD CMorvikStr copy_tag_of(std::string_view tag) { return copy_tag(memory_, run_, tag); }

private:
    void grow() {
        const auto size = static_cast<std::size_t>(next_ - data_);
        const std::size_t capacity = size == 0 ? first_capacity_ : size * 2;
        void* p = std::realloc(data_, capacity * sizeof(Element));
        if (!p) morvik::fatal_out_of_memory();
        data_ = static_cast<Element*>(p);
        next_ = data_ + size;
        end_ = data_ + capacity;
    }

    ThreadAccess memory_;
    // The word blocks come from one allocation run of memory_.
    morvik::list_memory::detail::ClassLists* run_ = memory_.allocation_run();
    Element* data_ = nullptr;
    // Where the next element goes, and the end of the room: the one compare
    // and store of a push.
    Element* next_ = nullptr;
    Element* end_ = nullptr;
    std::size_t first_capacity_ = 64;
};

// A word list filled by one of the engine's cuts of `text`, each word copied
// into its block as the cut hands it over.
template <class Cut>
CMorvikWords* cut_word_list(std::string_view text, Cut&& cut) {
    GrowingArray<CMorvikStr> array(text.size());
    auto add = [&](std::string_view w) { array.push_back(array.copy(w)); };
    morvik::WordSink sink(add);
    cut(sink);
    return array.finish(&CMorvikWords::words);
}

template <class Strings>
CMorvikWords* make_word_list(const Strings& words) {
    return make_list(&CMorvikWords::words, words,
                     [](ThreadAccess& memory, std::string_view w) { return copy_string(memory, w); });
}

CMorvikWords* empty_word_list() { return make_word_list(std::vector<std::string_view>{}); }

// The search cut's words, each copied as the sub-word rule hands it over.
CMorvikWords* search_word_list(const morvik::Morvik& m, std::string_view text, bool hmm) {
    GrowingArray<CMorvikStr> array(text.size());
    auto add = [&](std::string_view w) { array.push_back(array.copy(w)); };
    m.cut_for_search_each(text, hmm, add);
    return array.finish(&CMorvikWords::words);
}

CMorvikTokens* make_token_list(const morvik::Morvik& m, std::string_view text,
                               morvik::TokenizeMode mode, bool hmm) {
    GrowingArray<CMorvikToken> array(text.size());
    auto add = [&](std::string_view word, std::uint64_t start, std::uint64_t end) {
        array.push_back(CMorvikToken{array.copy(word), start, end});
    };
    m.tokenize_each(text, mode, hmm, add);
    return array.finish(&CMorvikTokens::tokens);
}

CMorvikTokens* empty_token_list() { return GrowingArray<CMorvikToken>().finish(&CMorvikTokens::tokens); }

CMorvikTags* make_tag_list(const morvik::Morvik& m, std::string_view text, bool hmm) {
    GrowingArray<CMorvikTag> array(text.size());
    auto add = [&](std::string_view word, std::string_view tag) MORVIK_PER_WORD_LAMBDA {
        // A braced list copies the word first, then the tag, each into a
        // block of its own.
        array.push_back(CMorvikTag{array.copy(word), array.copy_tag_of(tag)});
    };
    morvik::tag_words(m, text, hmm, add);
    return array.finish(&CMorvikTags::tags);
}

CMorvikTags* empty_tag_list() { return GrowingArray<CMorvikTag>().finish(&CMorvikTags::tags); }

constexpr const char* kTagError = "into_string().err() failed";

// The caller's allowed part-of-speech tags: `count` zero-terminated strings,
// each well-formed UTF-8 (before its zero byte), copied. A null array or a
// count of 0 is the empty list, which allows every tag. A string that is not
// UTF-8 (or a null entry) is reported, and there is no list.
std::optional<std::vector<std::string>> allowed_tags(const char* const* allowed_pos,
                                                     std::uint64_t count) {
    std::vector<std::string> tags;
    if (!allowed_pos || count == 0) return tags;
    tags.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!allowed_pos[i]) {
            report(kTagError, "entry " + std::to_string(i) + " of the tag list is a null pointer");
            return std::nullopt;
        }
        std::string tag(allowed_pos[i]);
        const morvik::utf8::Validation v = morvik::utf8::validate(tag);
        if (!v.ok) {
            report(kTagError, morvik::utf8::describe(v));
            return std::nullopt;
        }
        tags.push_back(std::move(tag));
    }
    return tags;
}

// top_k as the engine's size type; beyond its range it means "all".
std::size_t keyword_count(std::uint64_t top_k) {
    constexpr auto kMax = static_cast<std::uint64_t>(static_cast<std::size_t>(-1));
    return top_k > kMax ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(top_k);
}

// The keywords of one extractor call as a word list; an empty list when the
// tag list cannot be read.
CMorvikWords* keyword_list(const morvik::keywords::KeywordExtract& extractor, const char* text,
                           std::uint64_t len, std::uint64_t top_k, const char* const* allowed_pos,
                           std::uint64_t allowed_pos_len) {
    std::string storage;
    const std::string_view converted = caller_text(text, len, storage);
    auto tags = allowed_tags(allowed_pos, allowed_pos_len);
    if (!tags) return empty_word_list();
    return make_word_list(extractor.extract_tags(converted, keyword_count(top_k), std::move(*tags)));
}

constexpr const char* kPathError = "字典文件路径错误";
constexpr const char* kOpenError = "打开字典文件失败";
constexpr const char* kLoadError = "加载字典文件失败";

// Opens a dictionary file by the path rule, reporting a failure.
std::unique_ptr<morvik::FileLineSource> open_dict(const char* path, std::string& utf8_path) {
    if (!path) {
        report(kPathError, "the path pointer is null");
        return nullptr;
    }
    // The path is the bytes before the first zero, as well-formed UTF-8.
    utf8_path = path;
    const morvik::utf8::Validation v = morvik::utf8::validate(utf8_path);
    if (!v.ok) {
        report(kPathError, morvik::utf8::describe(v));
        return nullptr;
    }
    morvik::IoError io;
    auto source = morvik::FileLineSource::open(utf8_path, io);
    if (!source) report(kOpenError, io.display());
    return source;
}

// A compiled dictionary is told from a text by its first bytes; a read
// failure while looking is reported as loading would report it.
enum class DictForm { Text, Compiled, Failed };
DictForm form_of(morvik::FileLineSource& source) {
    std::string_view head;
    morvik::IoError io;
    if (!source.peek(morvik::compiled::kMagicSize, head, io)) {
        report(kLoadError, morvik::Error::io(std::move(io)).debug());
        return DictForm::Failed;
    }
    return morvik::compiled::has_magic(head) ? DictForm::Compiled : DictForm::Text;
}

// A regular file is opened again to be mapped; a stream (a pipe) cannot
// be, so the rest of it is read from the source.
std::shared_ptr<const morvik::CompiledFile> open_compiled(std::unique_ptr<morvik::FileLineSource> source,
                                                          const std::string& utf8_path) {
    morvik::IoError io;
    if (!source->size_hint()) {
        // No more than the header announces, and never more than 4 GiB (and
        // a byte to show that there is more): an endless stream stops there.
        std::string_view head;
        std::uint64_t announced = 0;
        if (source->peek(24, head, io) && head.size() >= 24) std::memcpy(&announced, head.data() + 16, 8);
        std::string bytes;
        announced = std::clamp<std::uint64_t>(announced, 24, std::uint64_t{4} << 30);
        if (!source->read_rest(static_cast<std::size_t>(announced), bytes, io)) {
            report(kLoadError, morvik::Error::io(std::move(io)).debug());
            return nullptr;
        }
        return morvik::CompiledFile::copy_of(std::as_bytes(std::span(bytes.data(), bytes.size())));
    }
    source.reset();
    auto file = morvik::CompiledFile::open(utf8_path, io);
    if (!file) report(kOpenError, io.display());
    return file;
}

// A segmenter over a compiled file. A regular file goes through the table
// of open files, so that opening it again costs no check and no mapping; a
// stream is read and checked for this segmenter alone.
std::optional<morvik::Morvik> segmenter_over_compiled(std::unique_ptr<morvik::FileLineSource> source,
                                                      const std::string& utf8_path) {
    if (source->size_hint()) {
        source.reset();
        morvik::compiled_table::Opened opened = morvik::compiled_table::open(utf8_path);
        if (auto* io = std::get_if<morvik::IoError>(&opened)) {
            report(kOpenError, io->display());
            return std::nullopt;
        }
        if (auto* error = std::get_if<morvik::Error>(&opened)) {
            report(kLoadError, error->debug());
            return std::nullopt;
        }
        return morvik::Morvik::from_checked(std::get<std::shared_ptr<const morvik::CheckedFile>>(std::move(opened)));
    }
    auto file = open_compiled(std::move(source), utf8_path);
    if (!file) return std::nullopt;
    auto result = morvik::Morvik::from_compiled(std::move(file));
    if (auto* error = std::get_if<morvik::Error>(&result)) {
        report(kLoadError, error->debug());
        return std::nullopt;
    }
    return std::get<morvik::Morvik>(std::move(result));
}

// Runs an export's body. Nothing may unwind into the caller: an allocation
// failure ends the process with the library's report of it. A request larger
// than a container can hold (std::length_error, from a text of impossible
// size) is the same failure reached before malloc was asked.
template <class Body>
auto guarded(Body&& body) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        morvik::fatal_out_of_memory();
    } catch (const std::length_error&) {
        morvik::fatal_out_of_memory();
    }
}

}  // namespace

MORVIK_EXPORT Morvik* morvik_empty(void) {
    return guarded([] { return new Morvik{morvik::Morvik::empty()}; });
}

MORVIK_EXPORT Morvik* morvik_with_dict(const char* dict_path) {
    return guarded([&]() -> Morvik* {
        std::string path;
        auto source = open_dict(dict_path, path);
        if (!source) return nullptr;
        const DictForm form = form_of(*source);
        if (form == DictForm::Failed) return nullptr;
        if (form == DictForm::Compiled) {
            auto segmenter = segmenter_over_compiled(std::move(source), path);
            if (!segmenter) return nullptr;
            return new Morvik{std::move(*segmenter)};
        }
        std::variant<morvik::Morvik, morvik::Error> result = morvik::Morvik::with_dict(*source);
        if (auto* error = std::get_if<morvik::Error>(&result)) {
            report(kLoadError, error->debug());
            return nullptr;
        }
        return new Morvik{std::move(std::get<morvik::Morvik>(result))};
    });
}

MORVIK_EXPORT void morvik_load_dict(Morvik* morvik, const char* dict_path) {
    guarded([&] {
        if (handle_missing(morvik, "morvik_load_dict")) return;
        std::string path;
        auto source = open_dict(dict_path, path);
        if (!source) return;
        const DictForm form = form_of(*source);
        if (form == DictForm::Failed) return;
        if (form == DictForm::Compiled) {
            auto file = open_compiled(std::move(source), path);
            if (!file) return;
            // Checked whole before anything is applied.
            if (auto error = morvik->engine.load_compiled(file->bytes())) report(kLoadError, error->debug());
            return;
        }
        // The whole file is checked before anything is applied, so that a
        // dictionary that fails to load leaves the segmenter as it was.
        std::string staged;
        if (auto error = morvik::stage_dict(*source, staged)) {
            report(kLoadError, error->debug());
            return;
        }
        source.reset();
        morvik::StringLineSource checked(staged);
        morvik->engine.load_dict(checked);
    });
}

MORVIK_EXPORT void morvik_free(Morvik* morvik) {
    guarded([&] { delete morvik; });
}

MORVIK_EXPORT CMorvikWords* morvik_cut(const Morvik* morvik, const char* text, uint64_t len,
                                       bool hmm) {
    return guarded([&] {
        if (handle_missing(morvik, "morvik_cut")) return empty_word_list();
        std::string storage;
        const std::string_view converted = caller_text(text, len, storage);
        return cut_word_list(converted, [&](morvik::WordSink& sink) { morvik->engine.cut_to(converted, false, hmm, sink); });
    });
}

MORVIK_EXPORT CMorvikWords* morvik_cut_all(const Morvik* morvik, const char* text, uint64_t len) {
    return guarded([&] {
        if (handle_missing(morvik, "morvik_cut_all")) return empty_word_list();
        std::string storage;
        const std::string_view converted = caller_text(text, len, storage);
        return cut_word_list(converted, [&](morvik::WordSink& sink) { morvik->engine.cut_to(converted, true, false, sink); });
    });
}

MORVIK_EXPORT void morvik_words_free(CMorvikWords* words) {
    free_list(words, &CMorvikWords::words, [](auto&& release_bytes, const CMorvikStr& w) { release_bytes(w); });
}

MORVIK_EXPORT void morvik_str_free(CMorvikStr* s) {
    ThreadAccess memory;
    // A string of another copy of the library keeps its record as well.
    if (s && s->owned && s->len > 0 && !memory.accepts(s->data, static_cast<std::size_t>(s->len))) return;
    release_string(memory, s);
}

MORVIK_EXPORT CMorvikWords* morvik_cut_for_search(const Morvik* morvik, const char* text,
                                                  uint64_t len, bool hmm) {
    return guarded([&] {
        if (handle_missing(morvik, "morvik_cut_for_search")) return empty_word_list();
        std::string storage;
        const std::string_view converted = caller_text(text, len, storage);
        return search_word_list(morvik->engine, converted, hmm);
    });
}

MORVIK_EXPORT CMorvikTokens* morvik_tokenize(const Morvik* morvik, const char* text, uint64_t len,
                                             int32_t mode, bool hmm) {
    return guarded([&] {
        if (handle_missing(morvik, "morvik_tokenize")) return empty_token_list();
        // 0 is the plain cut; every other value asks for search mode.
        const auto engine_mode = mode == 0 ? morvik::TokenizeMode::Default : morvik::TokenizeMode::Search;
        std::string storage;
        return make_token_list(morvik->engine, caller_text(text, len, storage), engine_mode, hmm);
    });
}

MORVIK_EXPORT void morvik_tokens_free(CMorvikTokens* tokens) {
    free_list(tokens, &CMorvikTokens::tokens,
              [](auto&& release_bytes, const CMorvikToken& t) { release_bytes(t.word); });
}

MORVIK_EXPORT CMorvikTags* morvik_tag(const Morvik* morvik, const char* text, uint64_t len,
                                      bool hmm) {
    return guarded([&] {
        if (handle_missing(morvik, "morvik_tag")) return empty_tag_list();
        std::string storage;
        return make_tag_list(morvik->engine, caller_text(text, len, storage), hmm);
    });
}

MORVIK_EXPORT void morvik_tags_free(CMorvikTags* tags) {
    free_list(tags, &CMorvikTags::tags, [](auto&& release_bytes, const CMorvikTag& t) {
        release_bytes(t.word);
        release_bytes(t.tag);
    });
}

MORVIK_EXPORT uint64_t morvik_suggest_freq(const Morvik* morvik, const char* text, uint64_t len) {
    return guarded([&]() -> uint64_t {
        if (handle_missing(morvik, "morvik_suggest_freq")) return 0;
        std::string storage;
        return morvik->engine.suggest_freq(caller_text(text, len, storage));
    });
}

MORVIK_EXPORT uint64_t morvik_add_word(Morvik* morvik, const char* word, uint64_t word_len,
                                       int64_t freq, const char* tag, uint64_t tag_len) {
    return guarded([&]() -> uint64_t {
        if (handle_missing(morvik, "morvik_add_word")) return 0;
        std::string word_storage, tag_storage;
        const std::string_view converted_word = caller_text(word, word_len, word_storage);
        // A negative frequency asks for the suggested one.
        std::optional<std::uint64_t> given_freq;
        if (freq >= 0) given_freq = static_cast<std::uint64_t>(freq);
        std::optional<std::string_view> given_tag;
        if (tag) given_tag = caller_text(tag, tag_len, tag_storage);
        return morvik->engine.add_word(converted_word, given_freq, given_tag);
    });
}

MORVIK_EXPORT MorvikTFIDF* morvik_tfidf_new(const Morvik* morvik) {
    return guarded([&]() -> MorvikTFIDF* {
        if (handle_missing(morvik, "morvik_tfidf_new")) return nullptr;
        return new MorvikTFIDF{morvik::keywords::TFIDF::new_with_morvik(morvik->engine)};
    });
}

MORVIK_EXPORT void morvik_tfidf_free(MorvikTFIDF* extractor) {
    guarded([&] { delete extractor; });
}

MORVIK_EXPORT CMorvikWords* morvik_tfidf_extract(const MorvikTFIDF* extractor, const char* text,
                                                 uint64_t len, uint64_t top_k,
                                                 const char* const* allowed_pos,
                                                 uint64_t allowed_pos_len) {
    return guarded([&] {
        if (extractor_missing(extractor, "morvik_tfidf_extract")) return empty_word_list();
        return keyword_list(extractor->extractor, text, len, top_k, allowed_pos, allowed_pos_len);
    });
}

MORVIK_EXPORT CMorvikWords* morvik_textrank_extract(const Morvik* morvik, const char* text,
                                                    uint64_t len, uint64_t top_k,
                                                    const char* const* allowed_pos,
                                                    uint64_t allowed_pos_len) {
    return guarded([&] {
        if (handle_missing(morvik, "morvik_textrank_extract")) return empty_word_list();
        const auto extractor = morvik::keywords::TextRank::new_with_morvik(morvik->engine);
        return keyword_list(extractor, text, len, top_k, allowed_pos, allowed_pos_len);
    });
}
