/*
 * Cuts every line of a text in every mode of the C interface and writes a
 * canonical dump, so that two builds of the library (the Linux .so and the
 * Windows DLL under Wine) can be required to give byte-identical results.
 *
 * Usage: cross_check DICT TEXT OUT
 *        cross_check DICT --generated LINES OUT
 *
 * TEXT is read as bytes and split at '\n' (a '\r' before it is dropped).
 * A generated text of mixed script, punctuation and ill-formed bytes is
 * always appended; with --generated it is the whole input. OUT is written in
 * binary mode, so that no runtime translates line ends. Numbers (offsets,
 * frequencies) are written by this program itself, never by printf, so that the
 * dump does not depend on a C runtime's number formatting.
 *
 * Only the public header is used. Each mode is one dumper in the `modes`
 * table below; a new export gets a dumper and a table row.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "morvik.h"

/* ---- Output ---- */

static FILE *out;

static void put_bytes(const char *data, size_t len) {
    if (len > 0 && fwrite(data, 1, len, out) != len) {
        fputs("cross_check: write failed\n", stderr);
        exit(2);
    }
}

static void put_str(const char *s) { put_bytes(s, strlen(s)); }

static void put_u64(uint64_t v) {
    char digits[24];
    size_t n = 0;
    do {
        digits[sizeof digits - 1 - n++] = (char)('0' + (int)(v % 10));
        v /= 10;
    } while (v > 0);
    put_bytes(digits + sizeof digits - n, n);
}

/* A word with the separators and control bytes escaped, so that the dump
   reads back unambiguously. */
static void put_word(const CMorvikStr *s) {
    static const char hex[] = "0123456789ABCDEF";
    size_t i, start = 0, len = (size_t)s->len;
    if (!s->data) {
        if (len) put_str("\\<null data>");
        return;
    }
    for (i = 0; i < len; ++i) {
        unsigned char c = (unsigned char)s->data[i];
        if (c < 0x20 || c == 0x7F || c == '\\' || c == '|') {
            char esc[4] = {'\\', 'x', hex[c >> 4], hex[c & 0xF]};
            put_bytes(s->data + start, i - start);
            put_bytes(esc, sizeof esc);
            start = i + 1;
        }
    }
    put_bytes(s->data + start, len - start);
}

static void put_words(CMorvikWords *w) {
    uint64_t i;
    if (!w) {
        put_str("<NULL>");
        return;
    }
    for (i = 0; i < w->len; ++i) {
        if (i) put_str("|");
        put_word(&w->words[i]);
    }
    morvik_words_free(w);
}

/* ---- Modes: one dumper per export ---- */

typedef void (*Dumper)(const Morvik *m, const char *text, uint64_t len);

static void dump_cut_hmm(const Morvik *m, const char *text, uint64_t len) {
    put_words(morvik_cut(m, text, len, true));
}

static void dump_cut_no_hmm(const Morvik *m, const char *text, uint64_t len) {
    put_words(morvik_cut(m, text, len, false));
}

static void dump_cut_all(const Morvik *m, const char *text, uint64_t len) {
    put_words(morvik_cut_all(m, text, len));
}

static void dump_search(const Morvik *m, const char *text, uint64_t len) {
    put_words(morvik_cut_for_search(m, text, len, true));
}

static void dump_search_no_hmm(const Morvik *m, const char *text, uint64_t len) {
    put_words(morvik_cut_for_search(m, text, len, false));
}

static void put_tokens(CMorvikTokens *t) {
    uint64_t i;
    if (!t) {
        put_str("<NULL>");
        return;
    }
    for (i = 0; i < t->len; ++i) {
        if (i) put_str("|");
        put_word(&t->tokens[i].word);
        put_str("@");
        put_u64(t->tokens[i].start);
        put_str("-");
        put_u64(t->tokens[i].end);
    }
    morvik_tokens_free(t);
}

static void dump_tokenize(const Morvik *m, const char *text, uint64_t len) {
    put_tokens(morvik_tokenize(m, text, len, 0, true));
}

static void dump_tokenize_search(const Morvik *m, const char *text, uint64_t len) {
    put_tokens(morvik_tokenize(m, text, len, 1, true));
}

static void dump_tag(const Morvik *m, const char *text, uint64_t len) {
    CMorvikTags *t = morvik_tag(m, text, len, true);
    uint64_t i;
    if (!t) {
        put_str("<NULL>");
        return;
    }
    for (i = 0; i < t->len; ++i) {
        if (i) put_str("|");
        put_word(&t->tags[i].word);
        put_str("/");
        put_word(&t->tags[i].tag);
    }
    morvik_tags_free(t);
}

/* The suggested frequency of each pair of neighbouring words of the precise
   cut: an estimate that multiplies and divides frequencies in doubles. */
static void dump_suggest_freq(const Morvik *m, const char *text, uint64_t len) {
    CMorvikWords *w = morvik_cut(m, text, len, false);
    char pair[512];
    uint64_t i;
    int first = 1;
    if (!w) {
        put_str("<NULL>");
        return;
    }
    for (i = 0; i + 1 < w->len; ++i) {
        const CMorvikStr *a = &w->words[i], *b = &w->words[i + 1];
        if (a->len + b->len > sizeof pair) continue;
        memcpy(pair, a->data, (size_t)a->len);
        memcpy(pair + a->len, b->data, (size_t)b->len);
        if (!first) put_str("|");
        first = 0;
        put_u64(morvik_suggest_freq(m, pair, a->len + b->len));
    }
    morvik_words_free(w);
}

/* Keywords, top 20, over every tag and over the usual content-word tags.
   The TF-IDF extractor is made once in main. */
static MorvikTFIDF *tfidf;
static const char *const content_tags[] = {"ns", "n", "vn", "v"};
#define CONTENT_TAG_COUNT (sizeof content_tags / sizeof content_tags[0])

static void dump_tfidf(const Morvik *m, const char *text, uint64_t len) {
    (void)m;
    put_words(morvik_tfidf_extract(tfidf, text, len, 20, NULL, 0));
}

static void dump_tfidf_content_tags(const Morvik *m, const char *text, uint64_t len) {
    (void)m;
    put_words(morvik_tfidf_extract(tfidf, text, len, 20, content_tags, CONTENT_TAG_COUNT));
}

static void dump_textrank(const Morvik *m, const char *text, uint64_t len) {
    put_words(morvik_textrank_extract(m, text, len, 20, NULL, 0));
}

static void dump_textrank_content_tags(const Morvik *m, const char *text, uint64_t len) {
    put_words(morvik_textrank_extract(m, text, len, 20, content_tags, CONTENT_TAG_COUNT));
}

static const struct {
    const char *name;
    Dumper dump;
} modes[] = {
    {"cut", dump_cut_hmm},
    {"cut-no-hmm", dump_cut_no_hmm},
    {"cut-all", dump_cut_all},
    {"search", dump_search},
    {"search-no-hmm", dump_search_no_hmm},
    {"tokenize", dump_tokenize},
    {"tokenize-search", dump_tokenize_search},
    {"tag", dump_tag},
    {"suggest-freq", dump_suggest_freq},
    {"tfidf", dump_tfidf},
    {"tfidf-content-tags", dump_tfidf_content_tags},
    {"textrank", dump_textrank},
    {"textrank-content-tags", dump_textrank_content_tags},
};

static void dump_line(const Morvik *m, uint64_t number, const char *text, uint64_t len) {
    size_t i;
    for (i = 0; i < sizeof modes / sizeof modes[0]; ++i) {
        put_u64(number);
        put_str("\t");
        put_str(modes[i].name);
        put_str("\t");
        modes[i].dump(m, text, len);
        put_str("\n");
    }
}

/* Adds words without a frequency (the suggested one, computed with log and
   exp, is stored and printed) and with tags, then cuts a text made of them
   in every mode; the tagged words also meet the allowed-tag filters. */
static uint64_t dump_word_additions(Morvik *m, uint64_t number) {
    static const struct {
        const char *word;
        const char *tag;
    } added[] = {
        {"新年贺词", "n"},   {"共同创造", "v"},   {"杭研大厦", "ns"},
        {"经济发展", "vn"},  {"工信处女干事", "n"}, {"北京清华", "ns"},
        {"二○○一年", "m"}, {"hello世界", "eng"},
    };
    static const char text[] = "新年贺词共同创造经济发展，工信处女干事来到杭研大厦。"
                               "北京清华的二○○一年，hello世界、经济发展和新年贺词。";
    size_t i;
    put_str("add-word\t");
    for (i = 0; i < sizeof added / sizeof added[0]; ++i) {
        uint64_t freq = morvik_add_word(m, added[i].word, strlen(added[i].word), -1,
                                        added[i].tag, strlen(added[i].tag));
        if (i) put_str("|");
        put_str(added[i].word);
        put_str("=");
        put_u64(freq);
    }
    put_str("\n");
    dump_line(m, number, text, sizeof text - 1);
    return number + 1;
}

/* ---- Input ---- */

static char *read_file(const char *path, size_t *size) {
    FILE *f = fopen(path, "rb");
    char *data = NULL;
    size_t used = 0, capacity = 0;
    if (!f) return NULL;
    for (;;) {
        size_t got;
        if (capacity - used < 65536) {
            char *grown;
            capacity = capacity ? capacity * 2 : 1 << 20;
            grown = (char *)realloc(data, capacity);
            if (!grown) {
                free(data);
                fclose(f);
                return NULL;
            }
            data = grown;
        }
        got = fread(data + used, 1, capacity - used, f);
        used += got;
        if (got == 0) break;
    }
    fclose(f);
    *size = used;
    return data;
}

/* Cuts each line of data[0, size); returns the next line number. */
static uint64_t dump_lines(const Morvik *m, const char *data, size_t size, uint64_t number) {
    size_t start = 0;
    while (start < size) {
        const char *lf = (const char *)memchr(data + start, '\n', size - start);
        size_t end = lf ? (size_t)(lf - data) : size;
        size_t len = end - start;
        if (len > 0 && data[start + len - 1] == '\r') --len;
        dump_line(m, number++, data + start, len);
        start = end + 1;
    }
    return number;
}

/* A deterministic text from a fixed pool of pieces: ideographs that form
   words and that do not, Latin words, digits, white space of several kinds,
   full-width punctuation, an emoji and ill-formed bytes. */
static char *generated_text(uint64_t lines, size_t *size) {
    static const char *const pieces[] = {
        "我", "来到", "北京", "清华大学", "他", "了", "网易", "杭研", "大厦", "小明",
        "硕士", "毕业", "于", "中国科学院", "计算所", "后", "在", "日本", "京都大学", "深造",
        "的", "是", "不", "人", "有", "这", "个", "上", "们", "中", "国", "发展", "经济",
        "研究", "生命", "起源", "结婚", "和尚未", "工信处", "女干事", "每月", "经过", "下属",
        "科室", "都要", "亲口", "交代", "口", "交换机", "等", "技术性", "器件", "安装", "工作",
        "，", "。", "！", "？", "、", "：", "“", "”", "（", "）", "《", "》",
        " ", "  ", "\t", "\xE3\x80\x80", /* ideographic space */
        "hello", "World", "C++", "3.14", "2024年", "100%", "e-mail", "x86_64", "_id",
        "１２３", "ＡＢＣ", "\xF0\x9F\x98\x80", /* emoji */
        "\xFF", "\xE4\xB8", "\xC0\xAF", "\xED\xA0\x80", /* ill-formed */
        "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89", "龘", "𠀀", "ぁ", "한국어",
    };
    const size_t count = sizeof pieces / sizeof pieces[0];
    uint32_t state = 20240601u;
    size_t used = 0, capacity = 1 << 16;
    uint64_t line;
    char *text = (char *)malloc(capacity);
    if (!text) return NULL;
    for (line = 0; line < lines; ++line) {
        uint32_t n, k;
        state = state * 1103515245u + 12345u;
        n = 1 + (state >> 16) % 60;
        for (k = 0; k < n; ++k) {
            const char *piece;
            size_t len;
            state = state * 1103515245u + 12345u;
            piece = pieces[(state >> 16) % count];
            len = strlen(piece);
            if (capacity - used < len + 2) {
                char *grown = (char *)realloc(text, capacity * 2);
                if (!grown) {
                    free(text);
                    return NULL;
                }
                text = grown;
                capacity *= 2;
            }
            memcpy(text + used, piece, len);
            used += len;
        }
        text[used++] = '\n';
    }
    *size = used;
    return text;
}

int main(int argc, char **argv) {
    const char *dict_path, *text_path = NULL, *out_path;
    uint64_t generated_lines = 2000, number = 1;
    size_t size = 0;
    char *data;
    Morvik *m;

    if (argc == 4) {
        text_path = argv[2];
    } else if (argc == 5 && strcmp(argv[2], "--generated") == 0) {
        generated_lines = strtoull(argv[3], NULL, 10);
    } else {
        fputs("usage: cross_check DICT TEXT OUT\n"
              "       cross_check DICT --generated LINES OUT\n",
              stderr);
        return 64;
    }
    dict_path = argv[1];
    out_path = argv[argc - 1];

    m = morvik_with_dict(dict_path);
    if (!m) return 2; /* the cause is already on standard error */
    tfidf = morvik_tfidf_new(m);
    out = fopen(out_path, "wb");
    if (!out) {
        fprintf(stderr, "cross_check: cannot write %s\n", out_path);
        return 2;
    }

    if (text_path) {
        data = read_file(text_path, &size);
        if (!data) {
            fprintf(stderr, "cross_check: cannot read %s\n", text_path);
            return 2;
        }
        number = dump_lines(m, data, size, number);
        free(data);
    }
    data = generated_text(generated_lines, &size);
    if (!data) return 2;
    number = dump_lines(m, data, size, number);
    free(data);
    number = dump_word_additions(m, number);

    put_str("lines\t");
    put_u64(number - 1);
    put_str("\n");
    morvik_tfidf_free(tfidf);
    morvik_free(m);
    if (fclose(out) != 0) {
        fputs("cross_check: write failed\n", stderr);
        return 2;
    }
    return 0;
}
