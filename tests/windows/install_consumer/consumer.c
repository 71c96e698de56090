/* Cuts one sentence with an installed library and dictionary.
   Usage: consumer DICT */
#include <stdio.h>
#include <string.h>

#include <morvik.h>

int main(int argc, char **argv) {
    static const char text[] = "我来到北京清华大学";
    Morvik *m;
    CMorvikWords *w;
    uint64_t i;
    if (argc != 2) return 64;
    m = morvik_with_dict(argv[1]);
    if (!m) return 2;
    w = morvik_cut(m, text, strlen(text), true);
    for (i = 0; i < w->len; ++i) printf("%s%.*s", i ? " / " : "", (int)w->words[i].len, w->words[i].data);
    printf("\n");
    morvik_words_free(w);
    morvik_free(m);
    return 0;
}
