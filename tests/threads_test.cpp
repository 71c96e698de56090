// Reading exports from many threads at once on one segmenter and one TF-IDF
// extractor: every result must equal the one computed on a single thread.
// ./run test also runs this under ThreadSanitizer (build-tsan/), which
// reports any data race the calls have between them.
//
// MORVIK_THREAD_TEST_SECONDS sets how long the threads run (default 2).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "morvik.h"

namespace {

// Calls the reading exports of the C interface from eight threads on handles they all share. The
// main thread loads the dictionary, adds words, creates the extractor and records the expected
// string for each operation and text before any worker starts. Workers then repeat calls until a
// deadline and count the strings that differ. Whatever changes or frees a handle stays outside the
// threaded part, before the start or after the joins.
constexpr int kThreads = 8;

// Unset or empty gives 2. atof turns text that is not a number into 0, and each thread then still
// makes one round.
double run_seconds() {
    const char* s = std::getenv("MORVIK_THREAD_TEST_SECONDS");
    return s && *s ? std::atof(s) : 2.0;
}

// A result as one string, with separators that no result holds.
std::string flatten(CMorvikWords* list) {
    std::string out;
    // Appending by length keeps zero bytes inside words, which one of the texts can produce.
    for (std::uint64_t i = 0; i < list->len; ++i) out.append(list->words[i].data, list->words[i].len) += '\x1F';
    // Each overload copies its list out and then frees it, so a caller must not touch the list
    // afterwards.
    morvik_words_free(list);
    return out;
}

// Positions are part of the string, so a right word at a wrong place is a mismatch: ab from 0 to 2
// becomes ab@0-2 plus the separator.
std::string flatten(CMorvikTokens* list) {
    std::string out;
    for (std::uint64_t i = 0; i < list->len; ++i) {
        const CMorvikToken& t = list->tokens[i];
        out.append(t.word.data, t.word.len) += '@' + std::to_string(t.start) + '-' + std::to_string(t.end) + '\x1F';
    }
    morvik_tokens_free(list);
    return out;
}

std::string flatten(CMorvikTags* list) {
    std::string out;
    for (std::uint64_t i = 0; i < list->len; ++i) {
        const CMorvikTag& t = list->tags[i];
        out.append(t.word.data, t.word.len) += '/';
        out.append(t.tag.data, t.tag.len) += '\x1F';
    }
    morvik_tags_free(list);
    return out;
}

// Borrowed handles: the test body creates and frees them, and they must live until the workers are
// joined.
struct Shared {
    const Morvik* m;
    const MorvikTFIDF* tfidf;
};

// Returning a string lets exports with different result types share one table and one comparison.
struct Operation {
    const char* name;
    std::function<std::string(const Shared&, const std::string&)> run;
};

// The calls that pass this array give its length as a literal 4, so adding or removing a tag means
// changing them too.
const char* const kNouns[] = {"n", "ns", "nr", "vn"};

// Every export that only reads a segmenter or an extractor.
const std::vector<Operation>& operations() {
    static const std::vector<Operation> ops = {
        {"cut, HMM", [](const Shared& s, const std::string& t) { return flatten(morvik_cut(s.m, t.data(), t.size(), true)); }},
        {"cut", [](const Shared& s, const std::string& t) { return flatten(morvik_cut(s.m, t.data(), t.size(), false)); }},
        {"cut_all", [](const Shared& s, const std::string& t) { return flatten(morvik_cut_all(s.m, t.data(), t.size())); }},
        {"cut_for_search, HMM",
         [](const Shared& s, const std::string& t) { return flatten(morvik_cut_for_search(s.m, t.data(), t.size(), true)); }},
        {"tokenize default",
         [](const Shared& s, const std::string& t) { return flatten(morvik_tokenize(s.m, t.data(), t.size(), 0, true)); }},
        {"tokenize search",
         [](const Shared& s, const std::string& t) { return flatten(morvik_tokenize(s.m, t.data(), t.size(), 1, false)); }},
        {"tag, HMM", [](const Shared& s, const std::string& t) { return flatten(morvik_tag(s.m, t.data(), t.size(), true)); }},
        {"suggest_freq",
         [](const Shared& s, const std::string& t) { return std::to_string(morvik_suggest_freq(s.m, t.data(), t.size())); }},
        {"tfidf_extract",
         [](const Shared& s, const std::string& t) {
             return flatten(morvik_tfidf_extract(s.tfidf, t.data(), t.size(), 10, nullptr, 0));
         }},
        {"tfidf_extract, nouns",
         [](const Shared& s, const std::string& t) {
             return flatten(morvik_tfidf_extract(s.tfidf, t.data(), t.size(), 5, kNouns, 4));
         }},
        {"textrank_extract",
         [](const Shared& s, const std::string& t) {
             return flatten(morvik_textrank_extract(s.m, t.data(), t.size(), 10, nullptr, 0));
         }},
        {"textrank_extract, nouns",
         [](const Shared& s, const std::string& t) {
             return flatten(morvik_textrank_extract(s.m, t.data(), t.size(), 5, kNouns, 4));
         }},
    };
    return ops;
}

// N counts the terminating zero, so N - 1 drops just that one: a literal of a, zero, b has N = 4
// and gives 3 bytes. Construction from a plain pointer would stop at the first zero.
template <std::size_t N>
std::string with_nul_bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

std::vector<std::string> texts() {
    // The fourth text holds a stray FF byte, a character cut short, a zero byte and an encoded
    // surrogate. Its literal is split because the f of formed would be read as part of the hex
    // escape.
    std::vector<std::string> out = {
        "我来到北京清华大学，他来到了网易杭研大厦。小明硕士毕业于中国科学院计算所，后在日本京都大学深造。",
        "The quick brown fox 和 the lazy dog 在 2024 年 3.5% 的 C++ 程序里。\r\n第二行\t结束",
        "永和服装饰品有限公司的工信处女干事每月经过下属科室都要亲口交代24口交换机等技术性器件的安装工作",
        with_nul_bytes("ill\xFF" "formed \xE4\xB8 bytes\0and 中\xED\xA0\x80国"),
        "𠀀𠀁 supplementary 𪚥 ideographs and emoji 😀 mixed with 中文",
        "",
    };
    std::string long_text;
    for (int i = 0; i < 40; ++i) long_text += out[i % 3];
    out.push_back(long_text);
    return out;
}

}  // namespace

TEST(Threads, ReadingExportsOnOneHandleGiveTheSingleThreadedResults) {
    Morvik* m = morvik_with_dict(MORVIK_SOURCE_DIR "/data/dict.txt");
    ASSERT_NE(m, nullptr);
    // Words added at run time take part too.
    morvik_add_word(m, "网易杭研大厦", 18, -1, "nt", 2);
    morvik_add_word(m, "工信处女干事", 18, 9, nullptr, 0);
    MorvikTFIDF* tfidf = morvik_tfidf_new(m);
    ASSERT_NE(tfidf, nullptr);
    const Shared shared{m, tfidf};

    const auto& ops = operations();
    const std::vector<std::string> inputs = texts();
    // Indexed as expected[operation][text], in the order of operations() and texts(), which the
    // workers rely on.
    std::vector<std::vector<std::string>> expected(ops.size());
    for (std::size_t o = 0; o < ops.size(); ++o) {
        for (const std::string& t : inputs) expected[o].push_back(ops[o].run(shared, t));
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(run_seconds());
    std::atomic<int> ready{0};
    std::atomic<long> mismatches{0};
    std::mutex first_mismatch_lock;
    std::string first_mismatch;
    // Each thread writes only its own slot and the sum is taken after the joins, so plain long is
    // enough.
    std::vector<long> rounds(kThreads, 0);
    std::vector<std::thread> threads;
    for (int id = 0; id < kThreads; ++id) {
        // id is copied because the loop variable changes while threads start. The other locals are
        // captured by reference and must outlive the joins.
        threads.emplace_back([&, id] {
            // All threads start together.
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            // The deadline is tested after a round, so each thread completes at least one and a
            // run may last longer than asked.
            do {
                // Each thread walks the calls in its own order, so that
                // different exports overlap.
                for (std::size_t k = 0; k < ops.size() * inputs.size(); ++k) {
                    const std::size_t n = (k * 7 + static_cast<std::size_t>(id) * 13) % (ops.size() * inputs.size());
                    // With 12 operations and 7 texts, n = 31 means operation 7 on text 2.
                    const std::size_t o = n % ops.size(), t = n / ops.size();
                    // fetch_add returns the count before the increment, so only the first mismatch
                    // sees 0 and writes the message.
                    if (ops[o].run(shared, inputs[t]) != expected[o][t] && mismatches.fetch_add(1) == 0) {
                        std::lock_guard<std::mutex> hold(first_mismatch_lock);
                        first_mismatch = std::string(ops[o].name) + " on text " + std::to_string(t);
                    }
                }
                ++rounds[static_cast<std::size_t>(id)];
            } while (std::chrono::steady_clock::now() < deadline);
        });
    }
    // The joins put the workers' writes before the reads of first_mismatch and rounds below, which
    // take no lock.
    for (std::thread& t : threads) t.join();

    EXPECT_EQ(mismatches.load(), 0) << "first: " << first_mismatch;
    long total = 0;
    for (long r : rounds) total += r;
    std::cout << "[          ] " << kThreads << " threads ran " << total << " rounds of " << ops.size()
              << " exports on " << inputs.size() << " texts in " << run_seconds() << " s\n";
    // The extractor was made on m, so it is freed before it.
    morvik_tfidf_free(tfidf);
    morvik_free(m);
}
