// Two copies of the library loaded at once (the library file and a copy of
// it at another path), each with its own list allocator: a list made by
// one copy and freed through the other must be refused with a report and
// left as it was, and neither copy's later lists may be damaged by it.
//   two_library_copies LIBRARY SCRATCH_DIR [--plain]
// --plain: the library gives its lists plain malloc blocks, which either
// copy may free; no report is expected then.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Str {
    const char* data;
    std::uint64_t len;
    bool owned;
};
struct Words {
    Str* words;
    std::uint64_t len;
};

// The exports used, from one copy.
struct Copy {
    void* handle = nullptr;
    void* (*empty)() = nullptr;
    Words* (*cut)(const void*, const char*, std::uint64_t, bool) = nullptr;
    void (*words_free)(Words*) = nullptr;
    void (*free)(void*) = nullptr;

    bool load(const std::string& path) {
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "dlopen %s: %s\n", path.c_str(), dlerror());
            return false;
        }
        empty = reinterpret_cast<decltype(empty)>(dlsym(handle, "morvik_empty"));
        cut = reinterpret_cast<decltype(cut)>(dlsym(handle, "morvik_cut"));
        words_free = reinterpret_cast<decltype(words_free)>(dlsym(handle, "morvik_words_free"));
        free = reinterpret_cast<decltype(free)>(dlsym(handle, "morvik_free"));
        return empty && cut && words_free && free;
    }
};

int failures = 0;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "two_library_copies: %s\n", what);
        ++failures;
    }
}

// Thousands of short words: an empty segmenter without the HMM cuts every
// ideograph and every run of ASCII letters apart.
std::string text_of(const char* piece) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += piece;
    return text;
}

std::vector<std::string> words_of(const Words* list) {
    std::vector<std::string> out;
    for (std::uint64_t i = 0; i < list->len; ++i) out.emplace_back(list->words[i].data, list->words[i].len);
    return out;
}

// What `call` writes on standard error.
template <class Call>
std::string stderr_of(const std::string& scratch, Call call) {
    std::fflush(stderr);
    const int saved = dup(2);
    std::FILE* file = std::fopen(scratch.c_str(), "w+");
    if (saved < 0 || !file) return "(standard error not captured)";
    dup2(fileno(file), 2);
    call();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(file);
    std::ifstream in(scratch);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: two_library_copies LIBRARY SCRATCH_DIR [--plain]\n");
        return 2;
    }
    const bool plain = argc == 4 && std::string(argv[3]) == "--plain";
    const std::string scratch = std::string(argv[2]) + "/two_library_copies_" + std::to_string(getpid());
    const std::string second_path = scratch + ".so";
    std::filesystem::copy_file(argv[1], second_path, std::filesystem::copy_options::overwrite_existing);

    Copy a, b;
    if (!a.load(argv[1]) || !b.load(second_path)) return 1;
    if (reinterpret_cast<void*>(a.cut) == reinterpret_cast<void*>(b.cut)) {
        std::puts("skipped: the two paths load one copy of the library");
        std::filesystem::remove(second_path);
        return 77;
    }
    void* segmenter_a = a.empty();
    void* segmenter_b = b.empty();

    const std::string first = text_of("中文分词ab，");
    Words* made_by_a = a.cut(segmenter_a, first.data(), first.size(), false);
    const std::vector<std::string> expected_first = words_of(made_by_a);
    check(expected_first.size() > 4000, "the first text gives too few words");

    const std::string report = stderr_of(scratch + ".err", [&] { b.words_free(made_by_a); });
    if (plain) {
        check(report.empty(), "a plain malloc list freed through the other copy was reported");
    } else {
        check(report.find("did not make") != std::string::npos, "the refused list was not reported");
        check(report.find('\n') == report.size() - 1, "the refused list was reported more than once");
        // Refused, so never threaded into the other copy's free lists.
        check(words_of(made_by_a) == expected_first, "the refused list was changed");
    }

    const std::string second = text_of("计算机xy。");
    Words* made_by_b = b.cut(segmenter_b, second.data(), second.size(), false);
    const std::vector<std::string> expected_second = words_of(made_by_b);
    if (!plain) {
        check(words_of(made_by_a) == expected_first, "a list of the other copy took the refused blocks");
        // Freed where it was made, its blocks go back to the copy that made them.
        a.words_free(made_by_a);
    }
    const std::string third = text_of("语言模型cd；");
    Words* again_by_a = a.cut(segmenter_a, third.data(), third.size(), false);
    check(words_of(made_by_b) == expected_second, "a list of one copy was overwritten by the other");
    check(words_of(again_by_a).size() == expected_first.size(), "the third list is wrong");

    b.words_free(made_by_b);
    a.words_free(again_by_a);
    a.free(segmenter_a);
    b.free(segmenter_b);
    dlclose(b.handle);
    dlclose(a.handle);
    std::filesystem::remove(second_path);
    std::filesystem::remove(scratch + ".err");
    if (failures == 0) std::puts("two copies of the library: lists kept apart");
    return failures == 0 ? 0 : 1;
}
