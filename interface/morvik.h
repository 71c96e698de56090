/*
 * morvik.h - C interface of the Morvik Chinese word segmenter.
 *
 * Plain C99; also compiles as C++. The declarations between the
 * MORVIK-FFI-BEGIN and MORVIK-FFI-END markers use no preprocessor at all, so
 * that PHP's FFI::cdef (and other FFI front ends) can read them as they are.
 *
 * Conventions
 *  - Text arguments are a pointer and a byte length. Exactly that many bytes
 *    are read (zero bytes included); a length of 0 never reads the pointer.
 *    Ill-formed UTF-8 is replaced by U+FFFD, one per maximal ill-formed
 *    subsequence.
 *  - Paths are zero-terminated UTF-8 strings, borrowed for the call.
 *  - Every list returned is owned by the caller and released with its own
 *    free function; strings in it are not zero-terminated.
 *  - Failures are reported on standard error as a fixed message, ": " and the
 *    cause. morvik_with_dict returns NULL when it fails; a failed
 *    morvik_load_dict leaves the segmenter exactly as it was.
 *  - Every export that takes a segmenter handle accepts NULL: it reports the
 *    fact on standard error and returns an empty result.
 *  - Calls that only read a segmenter may run concurrently on one handle;
 *    morvik_load_dict, morvik_add_word and morvik_free must not overlap any
 *    other call on the same handle.
 */
#ifndef MORVIK_H
#define MORVIK_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* MORVIK-FFI-BEGIN */

/* One returned string: UTF-8 bytes at data, len bytes long. */
typedef struct CMorvikStr {
    const char *data;
    uint64_t len;
    bool owned;
} CMorvikStr;

/* A list of strings. */
typedef struct CMorvikWords {
    CMorvikStr *words;
    uint64_t len;
} CMorvikWords;

/* An opaque segmenter. */
typedef struct Morvik Morvik;

/* A segmenter without words. Never NULL. */
Morvik *morvik_empty(void);

/* A segmenter built from a dictionary file ("word [freq [tag]]" per line).
   NULL when the path is not UTF-8, the file cannot be opened or the
   dictionary does not load; the cause is reported on standard error. */
Morvik *morvik_with_dict(const char *dict_path);

/* Adds a dictionary file to a segmenter: new words are inserted, known words
   take the file's frequency. On failure the segmenter is left unchanged. */
void morvik_load_dict(Morvik *morvik, const char *dict_path);

/* Releases a segmenter. NULL is accepted. */
void morvik_free(Morvik *morvik);

/* Precise cut; hmm says whether unknown runs go to the hidden Markov model.
   The words, joined in order, give back the (converted) text. */
CMorvikWords *morvik_cut(const Morvik *morvik, const char *text, uint64_t len, bool hmm);

/* Full cut: every dictionary word found in the text, overlapping. */
CMorvikWords *morvik_cut_all(const Morvik *morvik, const char *text, uint64_t len);

/* Releases a word list. NULL is accepted. */
void morvik_words_free(CMorvikWords *words);

/* Releases the bytes of one string early, in place; the list that holds it
   stays valid and will not release them again. NULL is accepted. */
void morvik_str_free(CMorvikStr *s);

/* MORVIK-FFI-END */

#ifdef __cplusplus
}
#endif

#endif /* MORVIK_H */
