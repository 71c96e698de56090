<?php

declare(strict_types=1);

namespace Morvik;

use FFI;
use FFI\CData;

/**
 * A Chinese word segmenter: a dictionary of words with frequencies and tags,
 * and the cuts, tags and keywords computed with it.
 *
 * Text is UTF-8 and binary-safe: every byte is passed, zero bytes included,
 * and ill-formed sequences come back as U+FFFD. Every result is a PHP array
 * of PHP strings; nothing returned refers to memory of the library.
 *
 * Full-width letters, digits and signs are cut as their ASCII forms, and the
 * words are still given as written; setFoldWidth(false) cuts them as the
 * library's functions do, one character at a time.
 *
 * The segmenter owns its handle in the library and frees it in close() or
 * when the object is destroyed; after close() every method throws a
 * LogicException. It cannot be cloned or serialized. After a fatal error,
 * when PHP runs no destructors, the handle is freed at shutdown all the same
 * (see NativeRegistry).
 */
final class Segmenter
{
    private FFI $ffi;
    private RecordLayout $layout;
    private ?CData $handle = null;
    /** The keyword extractor, made on first use; freed before the handle. */
    private ?CData $extractor = null;
    private bool $foldWidth = true;
    /** The id of handle and extractor in NativeRegistry, which frees them. */
    private int $nativeId;

    /**
     * A segmenter without its handle yet: the registry knows the property
     * before the library makes the handle, so that it is held from the
     * moment it is stored (see TimerSignal).
     */
    private function __construct(FFI $ffi)
    {
        $this->ffi = $ffi;
        $this->nativeId = NativeRegistry::adopt($ffi, $this->handle, $this->extractor);
        $this->layout = RecordLayout::of($ffi);
    }

    /** A segmenter without words (the HMM still finds words). */
    public static function empty(?Library $library = null): self
    {
        $ffi = ($library ?? Library::load())->ffi();
        $segmenter = new self($ffi);
        TimerSignal::hold();
        $segmenter->handle = $ffi->morvik_empty();
        TimerSignal::release();
        return $segmenter;
    }

    /**
     * A segmenter built from a dictionary file, one "word [freq [tag]]" per
     * line.
     *
     * @throws DictionaryException when the file cannot be opened or does not load
     */
    public static function fromDictionary(string $path, ?Library $library = null): self
    {
        $ffi = ($library ?? Library::load())->ffi();
        self::refuseZeroByte($path);
        $segmenter = new self($ffi);
        [, $report] = StandardErrorCapture::run(static function () use ($segmenter, $ffi, $path): void {
            TimerSignal::hold();
            $segmenter->handle = $ffi->morvik_with_dict($path);
            TimerSignal::release();
        });
        if ($segmenter->handle === null) {
            $segmenter->close();
            throw ($report !== null ? DictionaryException::fromReport($path, $report) : null)
                ?? DictionaryException::diagnose($path);
        }
        return $segmenter;
    }

    /**
     * A segmenter with the default dictionary: the file named by the
     * environment variable MORVIK_DICT, else the compiled dict.mvk beside
     * the library file (mapped, not parsed: far cheaper per request; for a
     * preloaded library, beside the file the server preloaded; for one in
     * a processor's directory of lib/, such as lib/linux-aarch64/, the one
     * in lib/, which all processors share), else for a library installed
     * by cmake --install in PREFIX/lib/ the share/morvik/dict.mvk of that
     * tree ({@see Library::installedDataDirectory()}), else its
     * share/morvik/dict.txt, else data/dict.txt of the package, else
     * data/dict.txt of the source tree the package sits in. A dict.mvk of another format
     * version is skipped, with a line in PHP's error log.
     *
     * @throws DictionaryException
     * @throws LibraryException when the library cannot be loaded
     */
    public static function withDefaultDictionary(?Library $library = null): self
    {
        $library ??= Library::load();
        return self::fromDictionary(self::defaultDictionaryPath($library), $library);
    }

    /**
     * The dictionary withDefaultDictionary() loads with $library (by default
     * the default library).
     *
     * @throws DictionaryException when there is none
     * @throws LibraryException when the library cannot be loaded
     */
    public static function defaultDictionaryPath(?Library $library = null): string
    {
        $fromEnvironment = getenv('MORVIK_DICT');
        if (is_string($fromEnvironment) && $fromEnvironment !== '') {
            return $fromEnvironment;
        }
        $library ??= Library::load();
        return $library->preloadedDefaultDictionary() ?? self::installedDictionaryPath($library);
    }

    /**
     * The default dictionary of $library without MORVIK_DICT: what
     * preload.php finds once for every request.
     *
     * @internal
     * @throws DictionaryException when there is none
     */
    public static function installedDictionaryPath(Library $library): string
    {
        $package = dirname(__DIR__);
        $libraryFile = $library->file();
        $installed = $libraryFile !== null ? Library::installedDataDirectory($libraryFile) : null;
        $compiled = $libraryFile !== null ? [self::compiledBeside($libraryFile)] : [];
        $texts = [$package . '/data/dict.txt', dirname($package) . '/data/dict.txt'];
        if ($installed !== null) {
            $compiled[] = $installed . '/dict.mvk';
            array_unshift($texts, $installed . '/dict.txt');
        }
        foreach ($compiled as $candidate) {
            if (!is_file($candidate)) {
                continue;
            }
            // Magic bytes FF "MVKDICT", then the format version (u32 LE).
            $head = is_readable($candidate) ? (string) file_get_contents($candidate, false, null, 0, 12) : '';
            if (strlen($head) === 12 && substr($head, 0, 8) === "\xFFMVKDICT" && unpack('V', substr($head, 8, 4))[1] === 2) {
                return realpath($candidate) ?: $candidate;
            }
            // Logged, not a warning: a framework's error handler would make
            // that an exception and refuse a dictionary there is.
            error_log("Morvik: skipping $candidate: not a compiled dictionary of format version 2; using the text dictionary");
        }
        foreach ($texts as $candidate) {
            if (is_file($candidate)) {
                return realpath($candidate) ?: $candidate;
            }
        }
        throw new DictionaryException(
            $texts[0],
            DictionaryException::REASON_OPEN,
            'no default dictionary: set MORVIK_DICT to a dictionary file, or put the compiled dict.mvk'
            . ' (morvik compile dict.txt dict.mvk) or dict.txt in '
            . implode(' or ', array_unique(array_map('dirname', [...$compiled, ...$texts]))),
        );
    }

    /**
     * The dict.mvk beside $libraryFile, or in the directory above when the
     * library sits in a processor's directory (lib/linux-aarch64/) without
     * one of its own: the compiled format is the same on every processor.
     */
    private static function compiledBeside(string $libraryFile): string
    {
        $directory = dirname($libraryFile);
        $beside = $directory . '/dict.mvk';
        $processor = Library::processorDirectory();
        if (!is_file($beside) && $processor !== null && basename($directory) === $processor) {
            return dirname($directory) . '/dict.mvk';
        }
        return $beside;
    }

    /**
     * Adds a dictionary file: new words are inserted, known words take the
     * file's frequency. When it fails the segmenter is left as it was.
     *
     * The library returns nothing here, so failure is told from its report
     * on standard error; when that cannot be captured, the file is first
     * loaded on its own to see whether it loads (twice the time).
     *
     * @throws DictionaryException
     */
    public function loadDictionary(string $path): void
    {
        $handle = $this->handle();
        self::refuseZeroByte($path);
        $ffi = $this->ffi;
        $loaded = false;
        if (StandardErrorCapture::isAvailable()) {
            [, $report] = StandardErrorCapture::run(static fn () => $ffi->morvik_load_dict($handle, $path));
            if ($report !== null) {
                $failure = DictionaryException::fromReport($path, $report);
                if ($failure !== null) {
                    throw $failure;
                }
                return;
            }
            // The capture could not be set up; the load ran all the same.
            $loaded = true;
        }
        // Whether the file loads, from a scratch segmenter: a failed load
        // changes nothing, so the two agree.
        $loads = NativeRegistry::call(
            $ffi,
            'morvik_with_dict',
            [$path],
            static fn (?CData $trial): bool => $trial !== null,
            'morvik_free',
        );
        if (!$loads) {
            throw DictionaryException::diagnose($path);
        }
        if (!$loaded) {
            $ffi->morvik_load_dict($handle, $path);
        }
    }

    /**
     * Full-width folding, on by default. When on, cut(), cutForSearch(),
     * tokenize(), tag() and the keyword extractors read the full-width forms
     * U+FF01 to U+FF5E as their ASCII counterparts (１９９６ as 1996,
     * ｉｎｔｅｒｎｅｔ as internet) and U+3000 as a space, so that they are
     * cut as ASCII text is rather than one character at a time.
     *
     * The words come back as written: joined, the words of cut() still give
     * the text, and token offsets count its characters. Tags are those of
     * the folded words (ｉｎｔｅｒｎｅｔ is "eng"); keywords come back in their
     * folded spelling ("internet"), so that both spellings count as one
     * word. cutAll() is not affected: its overlapping words carry no
     * offsets to map back by.
     */
    public function setFoldWidth(bool $fold): void
    {
        $this->foldWidth = $fold;
    }

    public function foldsWidth(): bool
    {
        return $this->foldWidth;
    }

    /**
     * Precise cut: the words that, joined, give back the text. With $hmm,
     * runs the dictionary leaves as single characters go to the hidden
     * Markov model, which finds unknown words.
     *
     * @return list<string>
     */
    public function cut(string $text, bool $hmm = true): array
    {
        $fold = $this->fold($text);
        return $fold === null ? $this->cutAsWritten($text, $hmm) : $fold->words($this->cutAsWritten($fold->folded, $hmm));
    }

    /** @return list<string> */
    private function cutAsWritten(string $text, bool $hmm): array
    {
        $handle = $this->handle ?? $this->closed();
        return NativeRegistry::call(
            $this->ffi,
            'morvik_cut',
            [$handle, $text, \strlen($text), $hmm],
            function (CData $list) use ($text): array {
                $count = $list->len;
                if ($count === 0) {
                    return [];
                }
                $layout = $this->layout;
                $integers = $this->ffi->cast($layout->integerPointer, $list->words);
                // Well-formed text comes back unchanged, so its words are its
                // consecutive pieces: their lengths are all that needs reading,
                // which is cheaper than copying each word out of the library.
                // This is the hot path, hence written out here.
                if (preg_match('//u', $text) === 1) {
                    $words = [];
                    $offset = 0;
                    for ($i = 0, $at = $layout->strLen; $i < $count; ++$i, $at += $layout->strWords) {
                        $length = $integers[$at];
                        $words[] = substr($text, $offset, $length);
                        $offset += $length;
                    }
                    if ($offset === \strlen($text)) {
                        return $words;
                    }
                }
                return $this->strings($list);
            },
        );
    }

    /**
     * Full cut: every dictionary word in the text, overlapping, by where it
     * starts.
     *
     * @return list<string>
     */
    public function cutAll(string $text): array
    {
        $handle = $this->handle ?? $this->closed();
        return NativeRegistry::call(
            $this->ffi,
            'morvik_cut_all',
            [$handle, $text, \strlen($text)],
            fn (CData $list): array => $this->strings($list),
        );
    }

    /**
     * Search cut: the precise cut, each long word followed by the shorter
     * dictionary words inside it; for building search indexes.
     *
     * @return list<string>
     */
    public function cutForSearch(string $text, bool $hmm = true): array
    {
        $fold = $this->fold($text);
        if ($fold !== null) {
            // The same words as the search tokens, which have the offsets.
            return array_map(
                static fn (array $token): string => $fold->span($token['start'], $token['end']),
                $this->tokenizeAsWritten($fold->folded, true, $hmm),
            );
        }
        $handle = $this->handle ?? $this->closed();
        return NativeRegistry::call(
            $this->ffi,
            'morvik_cut_for_search',
            [$handle, $text, \strlen($text), $hmm],
            fn (CData $list): array => $this->strings($list),
        );
    }

    /**
     * The words of the precise cut (or of the search cut) with their
     * offsets in characters (not bytes): end - start is the word's length.
     *
     * @return list<array{word: string, start: int, end: int}>
     */
    public function tokenize(string $text, bool $searchMode = false, bool $hmm = true): array
    {
        $fold = $this->fold($text);
        if ($fold === null) {
            return $this->tokenizeAsWritten($text, $searchMode, $hmm);
        }
        $tokens = $this->tokenizeAsWritten($fold->folded, $searchMode, $hmm);
        foreach ($tokens as $i => $token) {
            $tokens[$i]['word'] = $fold->span($token['start'], $token['end']);
        }
        return $tokens;
    }

    /** @return list<array{word: string, start: int, end: int}> */
    private function tokenizeAsWritten(string $text, bool $searchMode, bool $hmm): array
    {
        $handle = $this->handle ?? $this->closed();
        return NativeRegistry::call(
            $this->ffi,
            'morvik_tokenize',
            [$handle, $text, \strlen($text), $searchMode ? 1 : 0, $hmm],
            function (CData $list): array {
                $count = $list->len;
                if ($count === 0) {
                    return [];
                }
                $layout = $this->layout;
                $integers = $layout->integers($this->ffi, $list->tokens);
                $pointers = $layout->pointers($this->ffi, $list->tokens);
                $result = [];
                for ($i = 0, $at = 0; $i < $count; ++$i, $at += $layout->tokenWords) {
                    $result[] = [
                        'word' => FFI::string($pointers[$at + $layout->tokenData], $integers[$at + $layout->tokenLen]),
                        'start' => $integers[$at + $layout->tokenStart],
                        'end' => $integers[$at + $layout->tokenEnd],
                    ];
                }
                return $result;
            },
            'morvik_tokens_free',
        );
    }

    /**
     * The precise cut with a part-of-speech tag for each word: a dictionary
     * word has the tag of its dictionary line (empty when it has none), any
     * other word "m" (digits), "eng" (ASCII letters) or "x".
     *
     * @return list<array{word: string, tag: string}>
     */
    public function tag(string $text, bool $hmm = true): array
    {
        $fold = $this->fold($text);
        if ($fold === null) {
            return $this->tagAsWritten($text, $hmm);
        }
        $tags = $this->tagAsWritten($fold->folded, $hmm);
        $words = $fold->words(array_column($tags, 'word'));
        foreach ($words as $i => $word) {
            $tags[$i]['word'] = $word;
        }
        return $tags;
    }

    /** @return list<array{word: string, tag: string}> */
    private function tagAsWritten(string $text, bool $hmm): array
    {
        $handle = $this->handle ?? $this->closed();
        return NativeRegistry::call(
            $this->ffi,
            'morvik_tag',
            [$handle, $text, \strlen($text), $hmm],
            function (CData $list): array {
                $count = $list->len;
                if ($count === 0) {
                    return [];
                }
                $layout = $this->layout;
                $integers = $layout->integers($this->ffi, $list->tags);
                $pointers = $layout->pointers($this->ffi, $list->tags);
                $result = [];
                for ($i = 0, $at = 0; $i < $count; ++$i, $at += $layout->tagWords) {
                    $result[] = [
                        'word' => FFI::string($pointers[$at + $layout->tagWordData], $integers[$at + $layout->tagWordLen]),
                        'tag' => FFI::string($pointers[$at + $layout->tagTagData], $integers[$at + $layout->tagTagLen]),
                    ];
                }
                return $result;
            },
            'morvik_tags_free',
        );
    }

    /**
     * The frequency at which $segment stays one word in the precise cut
     * without the HMM; never lower than its present frequency. Pass it to
     * addWord() to make the word stick. Frequencies above PHP_INT_MAX come
     * back as PHP_INT_MAX.
     */
    public function suggestFrequency(string $segment): int
    {
        $handle = $this->handle ?? $this->closed();
        return self::frequency($this->ffi->morvik_suggest_freq($handle, $segment, \strlen($segment)));
    }

    /**
     * Inserts a word, or gives a known word a new frequency (its tag stays).
     * Without $freq the suggested frequency is used. An empty word changes
     * nothing.
     *
     * @return int the frequency the word has now (0 for an empty word)
     */
    public function addWord(string $word, ?int $freq = null, ?string $tag = null): int
    {
        $handle = $this->handle();
        if ($freq !== null && $freq < 0) {
            throw new \InvalidArgumentException("A frequency cannot be negative ($freq given).");
        }
        $stored = $this->ffi->morvik_add_word(
            $handle,
            $word,
            \strlen($word),
            $freq ?? -1,
            $tag,
            $tag === null ? 0 : \strlen($tag),
        );
        return self::frequency($stored);
    }

    /**
     * The $topK keywords of the text by TF-IDF, best first: words of the
     * precise cut without the HMM, of two characters or more and not an
     * English stop word, ranked by their count times their IDF (from the
     * library's built-in table). With $allowedTags, only words with one of
     * those tags count.
     *
     * The first call makes the segmenter's extractor (cheap: the IDF table
     * is constant data); later calls reuse it and see words added since.
     *
     * @param list<string> $allowedTags
     * @return list<string>
     */
    public function extractKeywords(string $text, int $topK = 20, array $allowedTags = []): array
    {
        $handle = $this->handle();
        // The registry sees the extractor through its reference to the
        // property, from the moment it is stored.
        if ($this->extractor === null) {
            TimerSignal::hold();
            $this->extractor = $this->ffi->morvik_tfidf_new($handle);
            TimerSignal::release();
        }
        $extractor = $this->extractor;
        if ($this->foldWidth) {
            $text = WidthFold::foldText($text);
        }
        // $buffers keeps the tags' strings alive until the call is made.
        [$tags, $count, $buffers] = $this->tagArray($allowedTags);
        $topK = self::count($topK);
        return NativeRegistry::call(
            $this->ffi,
            'morvik_tfidf_extract',
            [$extractor, $text, \strlen($text), $topK, $tags, $count],
            fn (CData $list): array => $this->strings($list),
        );
    }

    /**
     * The $topK keywords of the text by TextRank, best first: words of the
     * precise cut with the HMM, linked when they occur within five words of
     * each other and ranked over those links. With $allowedTags only words
     * with one of those tags take part; without, one-character words and
     * stop words come last.
     *
     * @param list<string> $allowedTags
     * @return list<string>
     */
    public function extractKeywordsTextRank(string $text, int $topK = 20, array $allowedTags = []): array
    {
        $handle = $this->handle();
        if ($this->foldWidth) {
            $text = WidthFold::foldText($text);
        }
        [$tags, $count, $buffers] = $this->tagArray($allowedTags);
        $topK = self::count($topK);
        return NativeRegistry::call(
            $this->ffi,
            'morvik_textrank_extract',
            [$handle, $text, \strlen($text), $topK, $tags, $count],
            fn (CData $list): array => $this->strings($list),
        );
    }

    /**
     * Frees the segmenter (and its keyword extractor) now instead of when
     * the object is destroyed. Calling it again does nothing.
     */
    public function close(): void
    {
        // The extractor reads the segmenter, so it goes first; both
        // properties are null afterwards.
        NativeRegistry::release($this->nativeId);
    }

    public function isClosed(): bool
    {
        return $this->handle === null;
    }

    public function __destruct()
    {
        $this->close();
    }

    /**
     * Two objects owning one handle would free it twice. The copy exists by
     * the time this runs and is destroyed when it throws, so it lets go of
     * the handle first.
     */
    public function __clone()
    {
        // The copied properties are still references into the registry's
        // entry of the original: unset them before writing.
        unset($this->handle, $this->extractor);
        $this->handle = null;
        $this->extractor = null;
        $this->nativeId = 0;
        throw new \LogicException('A Morvik segmenter cannot be cloned.');
    }

    /** @return never */
    public function __serialize(): array
    {
        throw new \LogicException('A Morvik segmenter cannot be serialized.');
    }

    /** @param array<mixed> $data */
    public function __unserialize(array $data): void
    {
        throw new \LogicException('A Morvik segmenter cannot be unserialized.');
    }

    /** The fold of $text when folding is on and it has anything to fold. */
    private function fold(string $text): ?WidthFold
    {
        if (!$this->foldWidth) {
            return null;
        }
        // The library's reading of ill-formed text: its precise cut joined.
        return WidthFold::of($text, fn (string $bytes): string => implode('', $this->cutAsWritten($bytes, false)));
    }

    private function handle(): CData
    {
        return $this->handle ?? $this->closed();
    }

    private function closed(): never
    {
        throw new \LogicException('This Morvik segmenter is closed.');
    }

    /**
     * The allowed tags as a C array of zero-terminated strings; the third
     * element keeps the strings' buffers alive until the call is made.
     *
     * @param array<mixed> $allowedTags
     * @return array{0: ?CData, 1: int, 2: list<CData>}
     */
    private function tagArray(array $allowedTags): array
    {
        $count = \count($allowedTags);
        if ($count === 0) {
            return [null, 0, []];
        }
        $array = $this->ffi->new("const char *[$count]");
        $buffers = [];
        $i = 0;
        foreach ($allowedTags as $tag) {
            if (!\is_string($tag)) {
                throw new \InvalidArgumentException('Allowed tags must be strings, ' . get_debug_type($tag) . ' given.');
            }
            if (str_contains($tag, "\0") || preg_match('//u', $tag) !== 1) {
                // The library reads zero-terminated UTF-8 tags.
                throw new \InvalidArgumentException('An allowed tag must be UTF-8 without zero bytes.');
            }
            $length = \strlen($tag);
            $buffer = $this->ffi->new('char[' . ($length + 1) . ']');
            FFI::memcpy($buffer, $tag, $length);
            $buffers[] = $buffer;
            $array[$i++] = FFI::addr($buffer[0]);
        }
        return [$array, $count, $buffers];
    }

    /**
     * The strings of a word list, copied.
     *
     * @return list<string>
     */
    private function strings(CData $list): array
    {
        $count = $list->len;
        if ($count === 0) {
            return [];
        }
        $layout = $this->layout;
        $integers = $layout->integers($this->ffi, $list->words);
        $pointers = $layout->pointers($this->ffi, $list->words);
        $result = [];
        for ($i = 0, $at = 0; $i < $count; ++$i, $at += $layout->strWords) {
            $result[] = FFI::string($pointers[$at + $layout->strData], $integers[$at + $layout->strLen]);
        }
        return $result;
    }

    private static function count(int $topK): int
    {
        if ($topK < 0) {
            throw new \InvalidArgumentException("topK cannot be negative ($topK given).");
        }
        return $topK;
    }

    /** A uint64_t the way FFI gives it (wrapped to negative above PHP_INT_MAX). */
    private static function frequency(int $value): int
    {
        return $value < 0 ? PHP_INT_MAX : $value;
    }

    private static function refuseZeroByte(string $path): void
    {
        if (str_contains($path, "\0")) {
            throw new DictionaryException($path, DictionaryException::REASON_PATH, 'the path contains a zero byte');
        }
    }
}
