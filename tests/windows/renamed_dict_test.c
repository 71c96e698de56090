/*
 * A compiled dictionary renamed over one that the library keeps mapped:
 * the next open sees the new file, a segmenter made before keeps the old.
 *
 * Usage: renamed_dict_test DIR
 *   DIR holds apart.mvk (北京大学 cuts as 北京/大学) and joined.mvk (one
 *   word), written by renamed_dict_case.cmake.
 */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "morvik.h"

static int failures = 0;

static void expect_cut(const Morvik *m, const char *expected, const char *what) {
    static const char text[] = "北京大学";
    char got[256] = "";
    CMorvikWords *w = m ? morvik_cut(m, text, sizeof text - 1, false) : NULL;
    for (uint64_t i = 0; w && i < w->len; ++i) {
        strncat(got, w->words[i].data, (size_t)w->words[i].len);
        strcat(got, "/");
    }
    morvik_words_free(w);
    if (strcmp(got, expected) != 0) {
        fprintf(stderr, "failed: %s cuts as %s, not %s\n", what, got, expected);
        ++failures;
    }
}

/* Copies FROM to DIR\dict.mvk.new and renames it to DIR\dict.mvk. A file
   mapped by a process cannot be replaced on Windows, but it can be renamed:
   the one in place is renamed away first (to a name of its own, as it may
   stay mapped for a while). */
static int install(const char *dir, const char *from) {
    static int installs = 0;
    char source[1024], staged[1024], target[1024], retired[1024];
    snprintf(source, sizeof source, "%s\\%s", dir, from);
    snprintf(staged, sizeof staged, "%s\\dict.mvk.new", dir);
    snprintf(target, sizeof target, "%s\\dict.mvk", dir);
    snprintf(retired, sizeof retired, "%s\\dict.mvk.old%d", dir, ++installs);
    if (GetFileAttributesA(target) != INVALID_FILE_ATTRIBUTES && !MoveFileExA(target, retired, 0)) {
        fprintf(stderr, "failed: renaming the installed file away (error %lu)\n", (unsigned long)GetLastError());
        return 0;
    }
    if (!CopyFileA(source, staged, FALSE) || !MoveFileExA(staged, target, MOVEFILE_REPLACE_EXISTING)) {
        fprintf(stderr, "failed: installing %s (error %lu)\n", from, (unsigned long)GetLastError());
        return 0;
    }
    return 1;
}

int main(int argc, char **argv) {
    char path[1024];
    if (argc != 2) {
        fputs("usage: renamed_dict_test DIR\n", stderr);
        return 64;
    }
    snprintf(path, sizeof path, "%s\\dict.mvk", argv[1]);
    if (!install(argv[1], "apart.mvk")) return 1;
    Morvik *first = morvik_with_dict(path);
    expect_cut(first, "北京/大学/", "the first file");
    morvik_free(first);

    /* Kept mapped after its last segmenter, then replaced. */
    Morvik *old = morvik_with_dict(path);
    expect_cut(old, "北京/大学/", "the first file opened again");
    if (!install(argv[1], "joined.mvk")) return 1;
    Morvik *renewed = morvik_with_dict(path);
    expect_cut(renewed, "北京大学/", "the file renamed over it");
    expect_cut(old, "北京/大学/", "a segmenter made before the rename");
    morvik_free(old);
    morvik_free(renewed);

    /* And back, with no segmenter left over either file. */
    if (!install(argv[1], "apart.mvk")) return 1;
    Morvik *again = morvik_with_dict(path);
    expect_cut(again, "北京/大学/", "the first file renamed back");
    morvik_free(again);

    if (failures) return 1;
    puts("a compiled dictionary renamed over a mapped one is seen by the next open");
    return 0;
}
