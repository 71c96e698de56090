/* The C side of cut_overhead.php: the same cut of the same text in a plain C
 * loop, call and free, so that the PHP figures have a floor to compare with.
 *
 *   cut_loop DICT TEXT_FILE
 *
 * Reads a number of calls per line on standard input, makes that many, and
 * answers with the nanoseconds they took, so that the PHP script can take
 * its turns with it under the same conditions.
 */
#define _POSIX_C_SOURCE 199309L
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "morvik.h"

static long long now_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: cut_loop DICT TEXT_FILE\n");
        return 64;
    }
    FILE *in = fopen(argv[2], "rb");
    if (!in) {
        perror(argv[2]);
        return 1;
    }
    static char text[1 << 20];
    const size_t len = fread(text, 1, sizeof text, in);
    fclose(in);
    Morvik *segmenter = morvik_with_dict(argv[1]);
    if (!segmenter) return 2;

    long calls;
    while (scanf("%ld", &calls) == 1) {
        const long long start = now_ns();
        for (long i = 0; i < calls; ++i) morvik_words_free(morvik_cut(segmenter, text, len, true));
        printf("%lld\n", now_ns() - start);
        fflush(stdout);
    }
    morvik_free(segmenter);
    return 0;
}
