/*
 * Opens dictionaries under a folder with a Chinese name, given as UTF-8, in
 * both path forms Windows accepts. The library must hand the path to the
 * system as UTF-16: through the narrow (code page) file API it would not
 * open.
 *
 * Usage: unicode_path_test DIR
 *   DIR (ASCII) holds 词典目录/用户词典.txt, written by unicode_path_case.cmake
 *   with the one entry "测试专用词 100".
 */
#include <stdio.h>
#include <string.h>

#include "morvik.h"

static int failures = 0;

static void fail(const char *what, const char *path) {
    fprintf(stderr, "failed: %s (path %s)\n", what, path);
    ++failures;
}

/* True when the segmenter knows the test word, i.e. the file was read. */
static int knows_word(const Morvik *m) {
    static const char word[] = "测试专用词";
    CMorvikWords *w = morvik_cut(m, word, sizeof word - 1, false);
    int ok = w && w->len == 1;
    morvik_words_free(w);
    return ok;
}

static void check_path(const char *path) {
    Morvik *m = morvik_with_dict(path);
    Morvik *e = morvik_empty();
    if (!m)
        fail("morvik_with_dict returned NULL", path);
    else if (!knows_word(m))
        fail("morvik_with_dict did not read the file", path);
    morvik_load_dict(e, path);
    if (!knows_word(e)) fail("morvik_load_dict did not read the file", path);
    morvik_free(m);
    morvik_free(e);
}

int main(int argc, char **argv) {
    char path[2048];
    if (argc != 2) {
        fputs("usage: unicode_path_test DIR\n", stderr);
        return 64;
    }
    snprintf(path, sizeof path, "%s\\词典目录\\用户词典.txt", argv[1]);
    check_path(path);
    snprintf(path, sizeof path, "%s/词典目录/用户词典.txt", argv[1]);
    check_path(path);

    /* A missing file in the same folder still fails cleanly. */
    snprintf(path, sizeof path, "%s\\词典目录\\没有这个文件.txt", argv[1]);
    if (morvik_with_dict(path) != NULL) fail("a missing file opened", path);

    if (failures) return 1;
    puts("dictionaries under a Chinese folder name open");
    return 0;
}
