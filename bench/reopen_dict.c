/* Opens a dictionary, cuts a short text and frees the segmenter, as many
   times as asked in one process: callgrind counts of one and of two rounds
   give what the first open and a repeat open cost
   (bench/compiled_open_instructions.sh). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "morvik.h"

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: reopen_dict DICT ROUNDS\n");
        return 2;
    }
    const int rounds = atoi(argv[2]);
    static const char text[] = "我们在北京大学学习自然语言处理";
    for (int i = 0; i < rounds; ++i) {
        Morvik *m = morvik_with_dict(argv[1]);
        if (!m) return 1;
        CMorvikWords *words = morvik_cut(m, text, sizeof text - 1, true);
        if (!words || words->len == 0) return 1;
        morvik_words_free(words);
        morvik_free(m);
    }
    return 0;
}
