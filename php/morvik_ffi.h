/*
 * morvik_ffi.h - the declarations of interface/morvik.h that the PHP binding
 * hands to FFI: the block between its MORVIK-FFI-BEGIN and MORVIK-FFI-END
 * markers, copied by tools/sync_ffi_header.php. No preprocessor lines, so
 * that FFI::cdef reads it as it is; preload.php puts FFI_SCOPE and FFI_LIB
 * in front of it for FFI::load.
 */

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
   dictionary does not load; the cause is reported on standard error.

   Dictionary files of both exports:
   - A text dictionary may start with a UTF-8 byte-order mark, which is
     skipped (one only: a second mark is part of the first word). A line longer than 4 MiB (4194304 bytes, its line feed not
     counted) fails the load at once with an InvalidData error.
   - A compiled dictionary (written by `morvik compile IN OUT`; it starts
     with the byte FF, which no UTF-8 text holds) is loaded as well, so a
     file that is no valid text dictionary loads when it is a compiled one.
     morvik_with_dict maps a regular file read-only and cuts from the
     mapping, without parsing or building anything; processes that map one
     file share its pages. Words added later go to memory of the
     segmenter's own: the file is never written, other handles never see
     them. A file of another format version, or one damaged in its
     structure (cut short, a section or record out of place), fails with an
     InvalidData error naming the cause. The file holds a checksum of all
     its bytes, which finds damage that leaves the structure whole (a
     frequency or a logarithm changed): `morvik compile --check` and
     morvik_load_dict of a compiled file verify it and fail with an
     InvalidData error; morvik_with_dict does not read every byte and does
     not verify it, so that opening a mapped file stays constant-time.
   - A mapped file must not be changed in place while a segmenter uses it
     (truncating it would end the process with SIGBUS). Replace it by
     renaming a new file over it, as morvik compile does. A file rewritten
     in place without truncation may give wrong words, but no read leaves
     the mapping and a tag that is no longer UTF-8 is given as the empty
     tag.
   - To use a compiled file without mapping it, call morvik_empty, then
     morvik_load_dict with the file: its entries are copied into the
     segmenter's own memory and the file may then change or go. This costs
     about what loading the text dictionary costs (every byte read and its
     checksum verified, the entries parsed, a trie built), far more than
     mapping, and the memory is not shared between processes.
   - Each compiled file is mapped and checked once per process: the library
     keeps a table of the compiled files it has open, known by device,
     inode, size and modification time (volume, file index, size and last
     write on Windows). Opening a file in the table again costs one open
     and one fstat, and the segmenters over it share its one mapping. The
     four most recently opened files stay mapped after their last
     segmenter is freed, so that a segmenter made and freed per request
     finds its file open the next time. A file renamed over one in the
     table is a new file: new segmenters see it, older ones keep the old
     file until they are freed. (Windows refuses to replace a file that a
     process maps: rename the old file away first, then the new one in.)
     A pipe is read for its one segmenter.
   - The table is the one state the library keeps of its own, and its lock
     the one lock it takes: only while morvik_with_dict opens a compiled
     file, never during a cut or in morvik_free. A fork waits until no
     thread holds it. No result depends on the table.
   - The table lets go of its files when the library is unloaded: free
     every segmenter before unloading it. */
Morvik *morvik_with_dict(const char *dict_path);

/* Adds a dictionary file to a segmenter: new words are inserted, known words
   take the file's frequency. On failure the segmenter is left unchanged.
   A compiled dictionary adds its entries, in their order, as the text it
   was compiled from would. */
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

/* One token: a word with its offsets in the (converted) text, counted in
   characters (Unicode scalar values; a replaced ill-formed sequence is one).
   end - start is the word's length in characters. 40 bytes. */
typedef struct CMorvikToken {
    CMorvikStr word;
    uint64_t start;
    uint64_t end;
} CMorvikToken;

/* A list of tokens. 16 bytes. */
typedef struct CMorvikTokens {
    CMorvikToken *tokens;
    uint64_t len;
} CMorvikTokens;

/* One word with its part-of-speech tag. 48 bytes. */
typedef struct CMorvikTag {
    CMorvikStr word;
    CMorvikStr tag;
} CMorvikTag;

/* A list of tagged words. 16 bytes. */
typedef struct CMorvikTags {
    CMorvikTag *tags;
    uint64_t len;
} CMorvikTags;

/* Search cut, for indexing: the words of the precise cut, each preceded by
   the two-character and then the three-character dictionary words inside it
   (only for words longer than the piece). Released with morvik_words_free. */
CMorvikWords *morvik_cut_for_search(const Morvik *morvik, const char *text, uint64_t len,
                                    bool hmm);

/* The words of the precise cut (mode 0) or of the search cut (any other
   mode) with their character offsets. In search mode the tokens are not
   ordered by start: a word's pieces come before it and overlap it. */
CMorvikTokens *morvik_tokenize(const Morvik *morvik, const char *text, uint64_t len,
                               int32_t mode, bool hmm);

/* Releases a token list and every string in it. NULL is accepted. */
void morvik_tokens_free(CMorvikTokens *tokens);

/* The precise cut with a tag for every word: a dictionary word has its
   dictionary tag, possibly empty; any other word is "m" when its ASCII
   letters and digits are all digits, "eng" when some are letters, and "x"
   when it has none. */
CMorvikTags *morvik_tag(const Morvik *morvik, const char *text, uint64_t len, bool hmm);

/* Releases a tag list and both strings of every element. NULL is accepted. */
void morvik_tags_free(CMorvikTags *tags);

/* The frequency at which the text, added as a word, stays whole in the
   precise cut without the HMM: one more than the integer part of
   total * product(freq / total) over the words of its present cut (an
   unknown word counting as freq 1), and
   never less than the text's present frequency (1 when it is not a
   dictionary word). The segmenter is not changed.
   Where that estimate is not a finite number below 2^64: when it is not a
   number at all (a segmenter whose total frequency is 0, e.g. one from
   morvik_empty), the estimate counts as 0 and the result is the larger of 1
   and the present frequency; when it is infinite or 2^64 or more, the result
   is 18446744073709551615 (the largest uint64_t). */
uint64_t morvik_suggest_freq(const Morvik *morvik, const char *text, uint64_t len);

/* Adds a word, or gives a known word a new frequency, and returns the
   frequency now stored for it. A negative freq means none: the value of
   morvik_suggest_freq for the word just before the call is used. A NULL tag
   means none; the tag of a new word is then empty, and a known word keeps
   its tag whatever tag is given. The total frequency is adjusted by the
   difference, not recomputed. A word of length 0 is not added: nothing
   changes and the result is 0. */
uint64_t morvik_add_word(Morvik *morvik, const char *word, uint64_t word_len, int64_t freq,
                         const char *tag, uint64_t tag_len);

/* An opaque TF-IDF keyword extractor: the built-in IDF table and a
   reference to the segmenter it was made from, which must stay alive for as
   long as the extractor is used. */
typedef struct MorvikTFIDF MorvikTFIDF;

/* A TF-IDF extractor on a segmenter, with the built-in IDF table (constant
   data: making one is cheap and allocates a small object). Never NULL for a
   segmenter; NULL, reported, when morvik is NULL. Words added to the
   segmenter later are seen by later extractions. */
MorvikTFIDF *morvik_tfidf_new(const Morvik *morvik);

/* Releases a TF-IDF extractor, not its segmenter; it may be called before
   or after morvik_free. NULL is accepted. */
void morvik_tfidf_free(MorvikTFIDF *extractor);

/* The keywords of a text by TF-IDF, best first, at most top_k of them: the
   words of the precise cut without the HMM that have at least two
   characters and are not an English stop word in any letter case, ranked
   by their count times their IDF (the table's median IDF for words it
   lacks), equal scores in byte order. allowed_pos holds allowed_pos_len
   zero-terminated UTF-8 tags, borrowed for the call; only words with one of
   these tags (compared whole) count. A NULL allowed_pos or a count of 0
   allows every tag. A tag that is not UTF-8 is reported on standard error
   ("into_string().err() failed: ...") and the list is empty. Released with
   morvik_words_free; it does not depend on the extractor or segmenter. */
CMorvikWords *morvik_tfidf_extract(const MorvikTFIDF *extractor, const char *text, uint64_t len,
                                   uint64_t top_k, const char *const *allowed_pos,
                                   uint64_t allowed_pos_len);

/* The keywords of a text by TextRank, best first, at most top_k of them:
   the words of the precise cut with the HMM are linked when they occur
   within five positions of each other, and ranked by 20 passes of the
   damped rank update over those links. With an allowed_pos list only words
   of those tags take part; without one, one-character words and stop words
   come last, after the linked words. allowed_pos as for
   morvik_tfidf_extract. Released with morvik_words_free. */
CMorvikWords *morvik_textrank_extract(const Morvik *morvik, const char *text, uint64_t len,
                                      uint64_t top_k, const char *const *allowed_pos,
                                      uint64_t allowed_pos_len);
