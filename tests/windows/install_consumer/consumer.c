/* Cuts one sentence with an installed library and the default dictionary
   of the installation, whose directory the build gives as
   MORVIK_CONSUMER_DICT_DIR (morvik_DICT_DIR of the CMake package, dictdir
   of morvik.pc). */
#include <stdio.h>
#include <string.h>

#include <morvik.h>

int main(void) {
    static const char text[] = "我来到北京清华大学";
    Morvik *m;
    CMorvikWords *w;
    uint64_t i;
    m = morvik_with_dict(MORVIK_CONSUMER_DICT_DIR "/dict.txt");
    if (!m) return 2;
    w = morvik_cut(m, text, strlen(text), true);
    for (i = 0; i < w->len; ++i) printf("%s%.*s", i ? " / " : "", (int)w->words[i].len, w->words[i].data);
    printf("\n");
    morvik_words_free(w);
    morvik_free(m);
    return 0;
}
