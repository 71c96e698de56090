/*
 * Exercises every export of morvik.h from plain C: record layout, handle
 * life cycle, dictionary loading, cuts of awkward byte strings, search cut,
 * tokens, tags, frequency suggestion, word addition, keyword extraction by
 * TF-IDF and TextRank, and the ownership rules of returned lists (run under
 * the sanitizers to catch double frees and leaks).
 *
 * Usage: c_api_test [scratch-directory]
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "morvik.h"

/* Calls the exports of the segmenter library one group at a time and compares the returned lists,
   numbers and handles with fixed expectations. main writes small dictionary files to a scratch
   directory, then runs the test functions, which build a segmenter of their own, borrow the one
   main loaded, or pass NULL handles. A failed comparison is printed to stderr and counted in
   failures, and the run goes on where it can, so one run shows several mismatches. main turns the
   count into the exit status and removes the files. Returned lists belong to the test: most
   checkers only read them, but check_empty also frees its list. */
static int failures = 0;

/* The condition is evaluated once, so calls that change a segmenter may stand inside it. A failure
   is counted but does not leave the function, which is why tests repeat a condition in an if
   before they dereference a pointer or index a list. The do-while wrapper makes the macro a single
   statement. */
#define CHECK(cond)                                                       \
    do {                                                                  \
        if (!(cond)) {                                                    \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__,        \
                    __LINE__, #cond);                                     \
            ++failures;                                                   \
        }                                                                 \
    } while (0)

/* The current directory unless main copies its first argument here, which must happen before the
   first scratch_path call. */
static char scratch_dir[1024] = ".";

/* snprintf cuts a result that is too long and still terminates it. The buffers of 1200 bytes in
   main have room for the longest directory, 1023 bytes, plus the slash and the file names used
   there. */
static void scratch_path(char *out, size_t size, const char *name) {
    snprintf(out, size, "%s/%s", scratch_dir, name);
}

/* Binary mode keeps the newlines as given, so the dictionary has the same bytes on every platform.
   fclose flushes the buffered text and can fail on a full disk, so its result decides the return
   value: 1 for success, 0 for failure. */
static int write_file(const char *path, const char *content) {
    FILE *f = fopen(path, "wb");
    if (!f) {
        fprintf(stderr, "cannot write %s\n", path);
        return 0;
    }
    fputs(content, f);
    return fclose(f) == 0;
}

/* Prints a byte string with non-printable and non-ASCII bytes in hex. */
static void print_bytes(const char *data, size_t len) {
    size_t i;
    for (i = 0; i < len; ++i) {
        /* Where char is signed, a byte such as E4 would otherwise be negative and print as
           FFFFFFE4. */
        unsigned char c = (unsigned char)data[i];
        if (c >= 0x20 && c < 0x7F)
            fputc(c, stderr);
        else
            fprintf(stderr, "\\x%02X", c);
    }
}

/* The brackets show the word boundaries, which a joined text would hide. The list itself must not
   be NULL; a word without data prints as an empty pair. */
static void print_words(const CMorvikWords *w) {
    uint64_t i;
    fprintf(stderr, "  words (%lu):", (unsigned long)w->len);
    for (i = 0; i < w->len; ++i) {
        fputs(" [", stderr);
        if (w->words[i].data) print_bytes(w->words[i].data, (size_t)w->words[i].len);
        fputc(']', stderr);
    }
    fputc('\n', stderr);
}

/* True when the words, joined in order, are exactly `len` bytes of `expected`. */
static int joined_equals(const CMorvikWords *w, const char *expected, size_t len) {
    size_t pos = 0;
    uint64_t i;
    for (i = 0; i < w->len; ++i) {
        size_t n = (size_t)w->words[i].len;
        /* pos never exceeds len, so the subtraction cannot wrap. The test also keeps memcmp from
           reading past the end of expected. */
        if (n > len - pos) return 0;
        /* An empty word skips memcmp, which must not be given a null pointer even for a length of
           0. */
        if (n > 0 && memcmp(w->words[i].data, expected + pos, n) != 0) return 0;
        pos += n;
    }
    /* Catches a list that stops early: the single word "ab" against "abcd" matches so far but
       leaves pos at 2, not 4. */
    return pos == len;
}

/* True when the list is exactly the `count` zero-terminated strings given. */
static int words_equal(const CMorvikWords *w, const char *const *expected, size_t count) {
    size_t i;
    /* Equal counts come first, because the loop indexes both arrays with the same i. */
    if (w->len != count) return 0;
    for (i = 0; i < count; ++i) {
        size_t n = strlen(expected[i]);
        /* The lengths are compared before the bytes, so memcmp reads no further than either string
           reaches. */
        if (w->words[i].len != n || memcmp(w->words[i].data, expected[i], n) != 0) return 0;
    }
    return 1;
}

/* Used where the text must survive but the word boundaries are left open, as in cuts with the HMM.
   The list stays the caller's to free, and a NULL list counts as a failure. */
static void check_joined(CMorvikWords *w, const char *expected, size_t len, const char *what) {
    if (!w) {
        fprintf(stderr, "%s: NULL list\n", what);
        ++failures;
        return;
    }
    if (!joined_equals(w, expected, len)) {
        fprintf(stderr, "%s: joined words differ from ", what);
        print_bytes(expected, len);
        fputc('\n', stderr);
        print_words(w);
        ++failures;
    }
}

/* Stricter than check_joined: the number of words, their boundaries and their order must all
   match. The list stays the caller's to free. */
static void check_words(CMorvikWords *w, const char *const *expected, size_t count,
                        const char *what) {
    if (!w) {
        fprintf(stderr, "%s: NULL list\n", what);
        ++failures;
        return;
    }
    if (!words_equal(w, expected, count)) {
        size_t i;
        fprintf(stderr, "%s: expected", what);
        for (i = 0; i < count; ++i) {
            fputs(" [", stderr);
            print_bytes(expected[i], strlen(expected[i]));
            fputc(']', stderr);
        }
        fputc('\n', stderr);
        print_words(w);
        ++failures;
    }
}

/* Frees the list itself, unlike the other two checkers, so a call can be passed straight in as the
   argument; freeing it again in the caller would be a double free. NULL is a failure here, since
   an empty result must still be a list. */
static void check_empty(CMorvikWords *w, const char *what) {
    if (!w || w->len != 0) {
        fprintf(stderr, "%s: expected an empty list, got %s\n", what,
                w ? "a non-empty one" : "NULL");
        if (w) print_words(w);
        ++failures;
    }
    morvik_words_free(w);
}

/* The number of words in a cut without the HMM. A NULL list gives 0, which matches none of the
   counts the tests expect, so it shows up as a failed check. */
static uint64_t cut_count(const Morvik *m, const char *text) {
    CMorvikWords *w = morvik_cut(m, text, strlen(text), false);
    uint64_t n = w ? w->len : 0;
    morvik_words_free(w);
    return n;
}

/* One word and its frequency per line, 210 in total. 北京 is absent, so the tests can tell from its
   cut whether a later load took effect. */
static const char main_dict[] =
    "中国 100\n"
    "中国人 50\n"
    "人 10\n"
    "我 20\n"
    "来到 30\n";

/* The sizes assume pointers of 8 bytes. A tag record is two strings of 24 bytes, its word and its
   tag; a token is one such string and 16 bytes more. Bindings that declare these records on their
   own depend on the sizes staying the same. */
static void test_layout(void) {
    CHECK(sizeof(CMorvikStr) == 24);
    CHECK(sizeof(CMorvikWords) == 16);
    CHECK(sizeof(CMorvikToken) == 40);
    CHECK(sizeof(CMorvikTokens) == 16);
    CHECK(sizeof(CMorvikTag) == 48);
    CHECK(sizeof(CMorvikTags) == 16);
}

static void test_handles(const char *dict_path, const char *missing_path) {
    Morvik *empty = morvik_empty();
    Morvik *loaded = morvik_with_dict(dict_path);
    CHECK(empty != NULL);
    CHECK(loaded != NULL);
    CHECK(morvik_with_dict(missing_path) == NULL);
    /* The bytes FF and FE never occur in UTF-8, so this path must be refused with NULL, just like
       the missing file. */
    CHECK(morvik_with_dict("\xFF\xFE-not-utf8.txt") == NULL);
    morvik_free(empty);
    morvik_free(loaded);
    morvik_free(NULL);
}

static void test_precise_cut(Morvik *m) {
    static const char *const zhongguoren[] = {"中国人"};
    static const char *const zhongguo[] = {"中国"};
    static const char sentence[] = "我来到中国, hello 世界\r\n123";
    /* strlen would stop at the first zero byte and see 6 bytes; sizeof minus the terminator gives
       all 14. */
    static const char with_zero[] = "中国\0人 a\0b";
    CMorvikWords *w;

    /* The longer word wins on score: with a total of 210, ln(50/210) is about -1.44, while 中国 and
       人 together give ln(100/210) + ln(10/210), about -3.79. */
    w = morvik_cut(m, "中国人", strlen("中国人"), false);
    check_words(w, zhongguoren, 1, "cut 中国人 without HMM");
    morvik_words_free(w);

    w = morvik_cut(m, "中国人", strlen("中国人"), true);
    check_joined(w, "中国人", strlen("中国人"), "cut 中国人 with HMM");
    morvik_words_free(w);

    /* Spaces, punctuation, the line break and the digits must come back as words too, or the
       joined result would be shorter than the sentence. */
    w = morvik_cut(m, sentence, strlen(sentence), false);
    check_joined(w, sentence, strlen(sentence), "cut of a mixed sentence without HMM");
    morvik_words_free(w);
    w = morvik_cut(m, sentence, strlen(sentence), true);
    check_joined(w, sentence, strlen(sentence), "cut of a mixed sentence with HMM");
    morvik_words_free(w);

    /* Only the bytes given are read: the first 6 bytes are 中国. */
    w = morvik_cut(m, "中国人民", 6, false);
    check_words(w, zhongguo, 1, "cut of the first 6 bytes of 中国人民");
    morvik_words_free(w);
    w = morvik_cut(m, "abcdefgh", 4, true);
    check_joined(w, "abcd", 4, "cut of the first 4 bytes of abcdefgh");
    morvik_words_free(w);

    w = morvik_cut(m, with_zero, sizeof with_zero - 1, false);
    check_joined(w, with_zero, sizeof with_zero - 1, "cut of a text with zero bytes, no HMM");
    morvik_words_free(w);
    w = morvik_cut(m, with_zero, sizeof with_zero - 1, true);
    check_joined(w, with_zero, sizeof with_zero - 1, "cut of a text with zero bytes, HMM");
    morvik_words_free(w);

    /* A length of 0 gives an empty list whether or not there is a text pointer. */
    check_empty(morvik_cut(m, NULL, 0, true), "cut of NULL, 0 with HMM");
    check_empty(morvik_cut(m, NULL, 0, false), "cut of NULL, 0 without HMM");
    check_empty(morvik_cut(m, "abc", 0, true), "cut of length 0");
}

/* Each maximal ill-formed subsequence comes back as one U+FFFD (EF BF BD). */
static void test_ill_formed(Morvik *m) {
    /* E4 B8 is a good beginning cut short, so both bytes give one mark, and so do the three bytes
       F0 9F 98. In C0 AF no byte can begin a sequence, so each gives its own. ED A0 80 would be a
       surrogate and F4 90 80 80 lies above U+10FFFF; their second bytes are not allowed after the
       first, so they give three and four marks. The split literals keep a following letter a or b
       from being read as part of the hex escape. */
    static const struct {
        const char *bytes;
        const char *converted;
    } cases[] = {
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"中\xE4\xB8", "中\xEF\xBF\xBD"},
        {"\xE4\xB8" "a", "\xEF\xBF\xBD" "a"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF0\x9F\x98 x", "\xEF\xBF\xBD x"},
        {"\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    size_t i;
    /* Every case is cut with and without the HMM, as both ways must convert the bytes alike. The
       index in the label tells which case failed. */
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        char what[64];
        CMorvikWords *w;
        snprintf(what, sizeof what, "ill-formed case %lu, HMM", (unsigned long)i);
        w = morvik_cut(m, cases[i].bytes, strlen(cases[i].bytes), true);
        check_joined(w, cases[i].converted, strlen(cases[i].converted), what);
        morvik_words_free(w);
        snprintf(what, sizeof what, "ill-formed case %lu, no HMM", (unsigned long)i);
        w = morvik_cut(m, cases[i].bytes, strlen(cases[i].bytes), false);
        check_joined(w, cases[i].converted, strlen(cases[i].converted), what);
        morvik_words_free(w);
    }
    /* A text without ideographs is cut in full by the skip rules alone. */
    {
        CMorvikWords *w = morvik_cut_all(m, "a\xFF b", 4);
        /* Four bytes go in and six come out, because FF becomes the three bytes of U+FFFD. */
        check_joined(w, "a\xEF\xBF\xBD b", 6, "cut_all of ill-formed bytes");
        morvik_words_free(w);
    }
}

static void test_cut_all(Morvik *m) {
    /* Full mode lists every dictionary word at each start, shorter ones first, so the words
       overlap and joining them does not give the text back. That is why these lists are compared
       word by word. 国 starts no word and adds nothing. */
    static const char *const full[] = {"中国", "中国人", "人"};
    static const char *const with_gap[] = {"我", "中国", "中国人", "人"};
    CMorvikWords *w = morvik_cut_all(m, "中国人", strlen("中国人"));
    check_words(w, full, 3, "cut_all 中国人");
    morvik_words_free(w);
    /* 们 and 的 start no dictionary word. */
    w = morvik_cut_all(m, "我们的中国人", strlen("我们的中国人"));
    check_words(w, with_gap, 4, "cut_all 我们的中国人");
    morvik_words_free(w);
    check_empty(morvik_cut_all(m, NULL, 0), "cut_all of NULL, 0");
    check_empty(morvik_cut_all(m, "中国", 0), "cut_all of length 0");
}

/* Uses the cut of 北京 as a probe: two single characters while the word is unknown, one word once a
   dictionary that holds it is loaded. */
static void test_load_dict(const char *dict_path, const char *extra_path, const char *bad_path,
                           const char *missing_path) {
    Morvik *m = morvik_with_dict(dict_path);
    Morvik *e = morvik_empty();
    CHECK(m != NULL);
    if (!m) return;
    CHECK(cut_count(m, "北京") == 2);

    /* Failed loads leave the segmenter as it was. */
    morvik_load_dict(m, missing_path);
    CHECK(cut_count(m, "北京") == 2);
    /* The first line of this file is well formed and would add 北京; only the second is bad. A count
       that stays at 2 shows that nothing is kept from a file that fails partway. */
    morvik_load_dict(m, bad_path);
    CHECK(cut_count(m, "北京") == 2);
    CHECK(cut_count(m, "中国人") == 1);

    morvik_load_dict(m, extra_path);
    CHECK(cut_count(m, "北京") == 1);
    /* Loading adds to the dictionary: the words of the first file are still there. */
    CHECK(cut_count(m, "中国人") == 1);

    /* The loads into m must not reach this separate segmenter, which starts without words and can
       be filled by a load alone. */
    CHECK(cut_count(e, "北京") == 2);
    morvik_load_dict(e, extra_path);
    CHECK(cut_count(e, "北京") == 1);

    morvik_free(m);
    morvik_free(e);
}

static void test_ownership(const char *dict_path) {
    static const char text[] = "我来到中国 abc";
    Morvik *m = morvik_with_dict(dict_path);
    CMorvikWords *w;
    CHECK(m != NULL);
    if (!m) return;

    /* A list outlives its segmenter. */
    w = morvik_cut(m, text, strlen(text), false);
    morvik_free(m);
    check_joined(w, text, strlen(text), "list read after morvik_free");
    /* The steps below free word 1 and read words 0 and 2, so the list needs at least three. */
    CHECK(w != NULL && w->len >= 3);
    if (w && w->len >= 3) {
        /* Freeing one string early leaves the others readable and is not
           repeated by morvik_words_free; freeing it twice is harmless. */
        char before[64], after[64];
        /* The cut starts with 我, 来到 and 中国, so these lengths are 3 and 6, well within the buffers
           of 64 bytes. */
        size_t n0 = (size_t)w->words[0].len, n2 = (size_t)w->words[2].len;
        CHECK(n0 + n2 <= sizeof before);
        if (n0 + n2 <= sizeof before) {
            memcpy(before, w->words[0].data, n0);
            memcpy(before + n0, w->words[2].data, n2);
            /* The address of the entry in the list is passed, not a copy, so that the release is
               recorded where the second call and morvik_words_free will look. */
            morvik_str_free(&w->words[1]);
            morvik_str_free(&w->words[1]);
            CHECK(w->words[0].len == n0 && w->words[2].len == n2);
            memcpy(after, w->words[0].data, n0);
            memcpy(after + n0, w->words[2].data, n2);
            CHECK(memcmp(before, after, n0 + n2) == 0);
        }
    }
    morvik_words_free(w);

    morvik_str_free(NULL);
    morvik_words_free(NULL);
}

/* A NULL handle must give an empty list rather than NULL, so a caller can read and free the result
   as usual. The last two calls return nothing to compare; they pass by returning at all. */
static void test_null_handle(const char *dict_path) {
    check_empty(morvik_cut(NULL, "中国", strlen("中国"), true), "cut with a NULL handle, HMM");
    check_empty(morvik_cut(NULL, "中国", strlen("中国"), false), "cut with a NULL handle");
    check_empty(morvik_cut(NULL, NULL, 0, false), "cut with a NULL handle and no text");
    check_empty(morvik_cut_all(NULL, "中国", strlen("中国")), "cut_all with a NULL handle");
    morvik_load_dict(NULL, dict_path);
    morvik_free(NULL);
}

/* Takes the record by value and only reads it, so ownership stays with the list. An empty expected
   string matches on length alone, without touching data. */
static int str_is(CMorvikStr s, const char *expected) {
    size_t n = strlen(expected);
    return s.len == n && (n == 0 || memcmp(s.data, expected, n) == 0);
}

/* 中国人 is a word of three characters holding the words 中国 and 国人. */
static void test_search_and_tokens(void) {
    static const char *const search[] = {"我", "中国", "国人", "中国人"};
    static const char text[] = "我中国人";
    Morvik *m = morvik_empty();
    CMorvikWords *w;
    CMorvikTokens *t;
    int32_t modes[3];
    size_t i;
    /* The loop below expects the same four search tokens for 1, 7 and -1, while mode 0 gives the
       two tokens of the precise cut. */
    modes[0] = 1;
    modes[1] = 7;
    modes[2] = -1;
    CHECK(morvik_add_word(m, "我", strlen("我"), 20, NULL, 0) == 20);
    CHECK(morvik_add_word(m, "中国", strlen("中国"), 1, NULL, 0) == 1);
    CHECK(morvik_add_word(m, "国人", strlen("国人"), 1, NULL, 0) == 1);
    /* The high frequency keeps 中国人 whole in the precise cut: of a total of 1022 it holds 1000,
       while 中国 and 国人 have 1 each. The search cut then lists the two inner words before the whole
       one. */
    CHECK(morvik_add_word(m, "中国人", strlen("中国人"), 1000, NULL, 0) == 1000);

    w = morvik_cut_for_search(m, text, strlen(text), true);
    check_words(w, search, 4, "cut_for_search 我中国人");
    morvik_words_free(w);
    check_empty(morvik_cut_for_search(m, NULL, 0, false), "cut_for_search of NULL, 0");

    t = morvik_tokenize(m, text, strlen(text), 0, true);
    CHECK(t != NULL && t->len == 2);
    if (t && t->len == 2) {
        /* Offsets count characters, not bytes, and the end is exclusive: 我 takes three bytes but
           spans 0 to 1. */
        CHECK(str_is(t->tokens[0].word, "我") && t->tokens[0].start == 0 && t->tokens[0].end == 1);
        CHECK(str_is(t->tokens[1].word, "中国人") && t->tokens[1].start == 1 &&
              t->tokens[1].end == 4);
    }
    morvik_tokens_free(t);

    for (i = 0; i < 3; ++i) {
        t = morvik_tokenize(m, text, strlen(text), modes[i], false);
        CHECK(t != NULL && t->len == 4);
        if (t && t->len == 4) {
            CHECK(str_is(t->tokens[1].word, "中国") && t->tokens[1].start == 1 &&
                  t->tokens[1].end == 3);
            /* Search tokens overlap, so a start may lie before the previous end: 国人 spans 2 to 4
               and the next token 1 to 4. */
            CHECK(str_is(t->tokens[2].word, "国人") && t->tokens[2].start == 2 &&
                  t->tokens[2].end == 4);
            CHECK(str_is(t->tokens[3].word, "中国人") && t->tokens[3].start == 1 &&
                  t->tokens[3].end == 4);
            /* One word released early is not released again. */
            morvik_str_free(&t->tokens[2].word);
        }
        morvik_tokens_free(t);
    }

    /* Offsets of the converted text: the cut-off E4 B8 is one character. */
    t = morvik_tokenize(m, "\xE4\xB8中国人", 11, 0, false);
    /* The 11 bytes are two of the cut-off character and nine of 中国人. After conversion they are
       four characters, so the word spans 1 to 4. */
    CHECK(t != NULL && t->len == 2);
    if (t && t->len == 2) {
        CHECK(str_is(t->tokens[0].word, "\xEF\xBF\xBD") && t->tokens[0].end == 1);
        CHECK(t->tokens[1].start == 1 && t->tokens[1].end == 4);
    }
    morvik_tokens_free(t);

    t = morvik_tokenize(m, NULL, 0, 1, true);
    CHECK(t != NULL && t->len == 0);
    morvik_tokens_free(t);
    morvik_tokens_free(NULL);
    morvik_free(m);
}

static void test_tags(void) {
    static const char text[] = "北京大学 2020 abc";
    Morvik *m = morvik_empty();
    CMorvikTags *t;
    CHECK(morvik_add_word(m, "北京", strlen("北京"), 10, "ns", 2) == 10);
    /* Added without a tag, so that the tag list below has to carry an empty one. */
    CHECK(morvik_add_word(m, "大学", strlen("大学"), 10, NULL, 0) == 10);

    t = morvik_tag(m, text, strlen(text), true);
    /* The six words are 北京, 大学, a space, 2020, another space and abc; the spaces are tagged as
       well. */
    CHECK(t != NULL && t->len == 6);
    if (t && t->len == 6) {
        CHECK(str_is(t->tags[0].word, "北京") && str_is(t->tags[0].tag, "ns"));
        /* An empty tag is still marked as owned, unlike a released string, whose owned flag is
           cleared. */
        CHECK(str_is(t->tags[1].word, "大学") && t->tags[1].tag.len == 0 && t->tags[1].tag.owned);
        CHECK(str_is(t->tags[2].tag, "x"));
        CHECK(str_is(t->tags[3].word, "2020") && str_is(t->tags[3].tag, "m"));
        CHECK(str_is(t->tags[5].word, "abc") && str_is(t->tags[5].tag, "eng"));
        /* Released early, in place: the list then releases the rest once. */
        morvik_str_free(&t->tags[0].tag);
        CHECK(t->tags[0].tag.data == NULL && t->tags[0].tag.len == 0 && !t->tags[0].tag.owned);
        morvik_str_free(&t->tags[3].word);
        morvik_str_free(&t->tags[3].tag);
    }
    morvik_tags_free(t);

    t = morvik_tag(m, "北京", 0, false);
    CHECK(t != NULL && t->len == 0);
    morvik_tags_free(t);
    morvik_tags_free(NULL);
    morvik_free(m);
}

static void test_suggest_and_add(void) {
    static const char word[] = "中国";
    static const char cut_off[] = "\xE4\xB8";
    Morvik *m = morvik_empty();
    uint64_t suggested;
    CMorvikTags *t;

    /* Total 0: the estimate counts as 0 and the suggestion is 1. */
    CHECK(morvik_suggest_freq(m, word, strlen(word)) == 1);

    CHECK(morvik_add_word(m, "中", strlen("中"), 100, NULL, 0) == 100);
    CHECK(morvik_add_word(m, "国", strlen("国"), 100, NULL, 0) == 100);
    CHECK(morvik_add_word(m, word, strlen(word), 1, NULL, 0) == 1);
    /* With a total of 201 the two characters score 2 * ln(100/201), about -1.40, against
       ln(1/201), about -5.30, for the word, so the text is split. */
    CHECK(cut_count(m, word) == 2);
    /* 201 * (100/201)^2 = 49.75..., and nothing changes. */
    suggested = morvik_suggest_freq(m, word, strlen(word));
    CHECK(suggested == 50);
    /* Asking again must give the same number, since a suggestion only reads the dictionary. */
    CHECK(morvik_suggest_freq(m, word, strlen(word)) == suggested);
    CHECK(cut_count(m, word) == 2);
    /* No frequency: the suggestion, which keeps the word whole. */
    CHECK(morvik_add_word(m, word, strlen(word), INT64_MIN, NULL, 0) == suggested);
    /* The total is now above 200, so the two characters together are worth 100 * 100 / total,
       which is less than the word's 50. */
    CHECK(cut_count(m, word) == 1);
    /* The result is the frequency now in force, and a later call replaces an earlier one even with
       a lower number. */
    CHECK(morvik_add_word(m, word, strlen(word), 10, NULL, 0) == 10);
    CHECK(morvik_add_word(m, word, strlen(word), 3, NULL, 0) == 3);
    /* 0 is a frequency like any other here, not a request for the suggestion as INT64_MIN is. */
    CHECK(morvik_add_word(m, word, strlen(word), 0, NULL, 0) == 0);
    /* An empty word is not added. */
    CHECK(morvik_add_word(m, "", 0, 5, "n", 1) == 0);

    /* The word is stored in its converted form: E4 B8 becomes U+FFFD, so tagging that character
       finds the tag q. */
    CHECK(morvik_add_word(m, cut_off, 2, 5, "q", 1) == 5);
    t = morvik_tag(m, "\xEF\xBF\xBD", 3, false);
    CHECK(t != NULL && t->len == 1 && str_is(t->tags[0].tag, "q"));
    morvik_tags_free(t);
    morvik_free(m);
}

/* The calls that return lists give empty ones, and the two that return numbers give 0. An empty
   segmenter would suggest 1, so 0 marks the NULL handle. */
static void test_null_handle_of_the_search_exports(void) {
    CMorvikTokens *tokens = morvik_tokenize(NULL, "中国", strlen("中国"), 0, true);
    CMorvikTags *tags = morvik_tag(NULL, "中国", strlen("中国"), true);
    check_empty(morvik_cut_for_search(NULL, "中国", strlen("中国"), true),
                "cut_for_search with a NULL handle");
    CHECK(tokens != NULL && tokens->len == 0);
    CHECK(tags != NULL && tags->len == 0);
    morvik_tokens_free(tokens);
    morvik_tags_free(tags);
    CHECK(morvik_suggest_freq(NULL, "中国", strlen("中国")) == 0);
    CHECK(morvik_add_word(NULL, "中国", strlen("中国"), 5, NULL, 0) == 0);
}

/* Latin words are missing from the built-in IDF table: they all weigh its
   median, so their counts decide the TF-IDF order. */
static void test_keywords(void) {
    static const char text[] = "gamma alpha beta alpha 北京 beta alpha";
    /* alpha occurs three times, beta twice and gamma once. The text starts with gamma, so an order
       by first appearance would not pass. */
    static const char *const by_count[] = {"alpha", "beta", "gamma"};
    static const char *const top_two[] = {"alpha", "beta"};
    static const char *const place[] = {"北京"};
    /* The reverse of the order in the text "alpha beta"; check_words compares the order too. */
    static const char *const linked[] = {"beta", "alpha"};
    static const char *const added[] = {"摩维克"};
    const char *eng[1];
    const char *ns_and_bad[2];
    char stack_tag[4];
    Morvik *m = morvik_empty();
    MorvikTFIDF *e;
    CMorvikWords *w;
    eng[0] = "eng";
    ns_and_bad[0] = "ns";
    /* C3 opens a sequence of two bytes that is never finished. The valid ns before it would select
       北京, so an empty result shows that one bad tag rejects the whole list. */
    ns_and_bad[1] = "\xC3";
    /* Copies the terminator too. The tag lives on the stack so that the test can see, after the
       call, that the library left the caller's string and pointer alone. */
    memcpy(stack_tag, "ns", 3);

    CHECK(morvik_add_word(m, "北京", strlen("北京"), 100, "ns", 2) == 100);
    e = morvik_tfidf_new(m);
    CHECK(e != NULL);

    w = morvik_tfidf_extract(e, text, strlen(text), 10, eng, 1);
    check_words(w, by_count, 3, "TF-IDF keywords tagged eng");
    morvik_words_free(w);
    w = morvik_tfidf_extract(e, text, strlen(text), 2, eng, 1);
    check_words(w, top_two, 2, "the two best TF-IDF keywords");
    morvik_words_free(w);
    {
        const char *tags[1];
        tags[0] = stack_tag;
        /* A limit far beyond the number of candidates is allowed and simply returns all there are,
           here one. */
        w = morvik_tfidf_extract(e, text, strlen(text), UINT64_MAX, tags, 1);
        check_words(w, place, 1, "TF-IDF keywords tagged ns");
        morvik_words_free(w);
        CHECK(strcmp(stack_tag, "ns") == 0 && tags[0] == stack_tag);
    }
    /* No list: a NULL array, whatever the count, or a count of 0. */
    w = morvik_tfidf_extract(e, text, strlen(text), 10, NULL, 3);
    /* Without a filter the three Latin words and 北京 all qualify. */
    CHECK(w != NULL && w->len == 4);
    morvik_words_free(w);
    w = morvik_tfidf_extract(e, text, strlen(text), 10, eng, 0);
    CHECK(w != NULL && w->len == 4);
    morvik_words_free(w);
    check_empty(morvik_tfidf_extract(e, text, strlen(text), 0, NULL, 0), "TF-IDF with top_k 0");
    check_empty(morvik_tfidf_extract(e, NULL, 0, 10, NULL, 0), "TF-IDF of an empty text");
    /* A tag that is not UTF-8: reported, and no keywords. */
    check_empty(morvik_tfidf_extract(e, text, strlen(text), 10, ns_and_bad, 2),
                "TF-IDF with a tag that is not UTF-8");
    check_empty(morvik_textrank_extract(m, text, strlen(text), 10, ns_and_bad, 2),
                "TextRank with a tag that is not UTF-8");

    /* A word added after the extractor was made. */
    check_empty(morvik_tfidf_extract(e, "摩维克", strlen("摩维克"), 10, NULL, 0),
                "TF-IDF of single characters");
    /* The word goes into the segmenter, not the extractor, yet the extractor made earlier must
       find it. Until now the text fell apart into single characters, which yield no keywords. */
    CHECK(morvik_add_word(m, "摩维克", strlen("摩维克"), 1000, "nz", 2) == 1000);
    w = morvik_tfidf_extract(e, "摩维克", strlen("摩维克"), 10, NULL, 0);
    check_words(w, added, 1, "TF-IDF of a word added later");
    morvik_words_free(w);

    w = morvik_textrank_extract(m, "alpha beta", 10, 10, eng, 1);
    check_words(w, linked, 2, "TextRank keywords tagged eng");
    morvik_words_free(w);
    check_empty(morvik_textrank_extract(m, "alpha beta", 10, 0, NULL, 0), "TextRank with top_k 0");
    check_empty(morvik_textrank_extract(m, NULL, 0, 10, NULL, 0), "TextRank of an empty text");

    /* Keywords outlive the extractor and the segmenter, freed in either
       order. */
    {
        CMorvikWords *kept = morvik_tfidf_extract(e, text, strlen(text), 2, eng, 1);
        CMorvikWords *ranked = morvik_textrank_extract(m, "alpha beta", 10, 10, eng, 1);
        /* The segmenter is freed first here and the extractor first in the pair below, so neither
           handle may rely on the other still being there when it is freed. */
        morvik_free(m);
        morvik_tfidf_free(e);
        check_words(kept, top_two, 2, "TF-IDF keywords after both frees");
        check_words(ranked, linked, 2, "TextRank keywords after the segmenter's free");
        morvik_words_free(kept);
        morvik_words_free(ranked);
    }
    m = morvik_empty();
    e = morvik_tfidf_new(m);
    morvik_tfidf_free(e);
    morvik_free(m);
    morvik_tfidf_free(NULL);

    /* With no segmenter there is no extractor, so this gives NULL; the two extraction calls after
       it still return empty lists. */
    CHECK(morvik_tfidf_new(NULL) == NULL);
    check_empty(morvik_tfidf_extract(NULL, text, strlen(text), 10, NULL, 0),
                "TF-IDF with a NULL extractor");
    check_empty(morvik_textrank_extract(NULL, text, strlen(text), 10, NULL, 0),
                "TextRank with a NULL segmenter");
}

/* Exits with 0 when all checks pass, 1 when some fail and 2 when the dictionary files cannot be
   written. */
int main(int argc, char **argv) {
    char dict_path[1200], extra_path[1200], bad_path[1200], missing_path[1200];
    if (argc > 1) snprintf(scratch_dir, sizeof scratch_dir, "%s", argv[1]);
    scratch_path(dict_path, sizeof dict_path, "c_api_test_main.dict");
    scratch_path(extra_path, sizeof extra_path, "c_api_test_extra.dict");
    scratch_path(bad_path, sizeof bad_path, "c_api_test_bad.dict");
    scratch_path(missing_path, sizeof missing_path, "c_api_test_missing.dict");
    /* A file left under this name would make the tests of a missing dictionary fail. The result is
       ignored because normally there is nothing to remove. */
    remove(missing_path);
    if (!write_file(dict_path, main_dict) || !write_file(extra_path, "北京 100\n") ||
        !write_file(bad_path, "北京 100\n天津 x1\n")) {
        return 2;
    }

    test_layout();
    test_handles(dict_path, missing_path);
    {
        Morvik *m = morvik_with_dict(dict_path);
        CHECK(m != NULL);
        if (m) {
            /* These three tests only cut, so they can share one segmenter; tests that add words or
               load files make their own. */
            test_precise_cut(m);
            test_ill_formed(m);
            test_cut_all(m);
        }
        morvik_free(m);
    }
    test_load_dict(dict_path, extra_path, bad_path, missing_path);
    test_ownership(dict_path);
    test_null_handle(dict_path);
    test_search_and_tokens();
    test_tags();
    test_suggest_and_add();
    test_null_handle_of_the_search_exports();
    test_keywords();

    /* The files go only after the last test that loads them, and before the failure count is
       looked at, so a failed run cleans up too. */
    remove(dict_path);
    remove(extra_path);
    remove(bad_path);
    if (failures) {
        fprintf(stderr, "%d check(s) failed\n", failures);
        return 1;
    }
    puts("all C interface checks passed");
    return 0;
}
