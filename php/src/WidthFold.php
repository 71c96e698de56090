<?php

declare(strict_types=1);

namespace Morvik;

/**
 * Full-width folding for Segmenter::setFoldWidth(): the full-width forms
 * U+FF01 to U+FF5E read as ASCII U+0021 to U+007E, and U+3000 as a space.
 *
 * The library sees only the folded text, so the words it returns are mapped
 * back to the text as written by their character counts: every fold turns
 * one character into one, so the n-th character of the folded text is the
 * n-th character of the original.
 *
 * @internal
 */
final class WidthFold
{
    /** @var array<string, string>|null full-width UTF-8 => ASCII */
    private static ?array $table = null;

    /** @var list<int>|null byte offset of each character of the original, then its length */
    private ?array $starts = null;

    private function __construct(private readonly string $original, public readonly string $folded)
    {
    }

    /** The text with its full-width forms folded; works on any bytes. */
    public static function foldText(string $text): string
    {
        return strtr($text, self::$table ??= self::table());
    }

    /**
     * The fold of $text, or null when it has nothing to fold. $wellFormed is
     * the text as the library reads it: $text itself, or with each
     * ill-formed sequence replaced by U+FFFD; the words come back as its
     * spans.
     */
    public static function of(string $text, callable $wellFormed): ?self
    {
        $folded = self::foldText($text);
        if ($folded === $text) {
            return null;
        }
        if (preg_match('//u', $text) !== 1) {
            $text = $wellFormed($text);
            $folded = self::foldText($text);
        }
        return new self($text, $folded);
    }

    /**
     * Consecutive words of the folded text (a precise cut) as the spans of
     * the original they cover.
     *
     * @param list<string> $words
     * @return list<string>
     */
    public function words(array $words): array
    {
        // Every fold turns three bytes into one. A word over no folded
        // character is the same bytes in both texts and is kept as it is;
        // only the others are taken from the original.
        $folds = $this->foldedOffsets();
        $count = \count($folds);
        $result = $words;
        $k = 0;
        $next = $count === 0 ? PHP_INT_MAX : $folds[0];
        $end = 0;
        foreach ($words as $i => $word) {
            $end += \strlen($word);
            if ($end <= $next) {
                continue;
            }
            $first = $k;
            while ($k < $count && $folds[$k] < $end) {
                ++$k;
            }
            $start = $end - \strlen($word);
            $result[$i] = substr($this->original, $start + 2 * $first, $end - $start + 2 * ($k - $first));
            if ($k === $count) {
                break;
            }
            $next = $folds[$k];
        }
        return $result;
    }

    /**
     * Byte offsets in the folded text of the characters that were folded:
     * U+FF01 to U+FF5E are EF BC 81 to EF BD 9E, U+3000 is E3 80 80.
     *
     * @return list<int>
     */
    private function foldedOffsets(): array
    {
        $text = $this->original;
        $last = \strlen($text) - 3;
        $found = [];
        for ($at = strpos($text, "\xEF"); $at !== false && $at <= $last; $at = strpos($text, "\xEF", $at + 3)) {
            $code = \ord($text[$at + 1]) << 8 | \ord($text[$at + 2]);
            if ($code >= 0xBC81 && $code <= 0xBD9E) {
                $found[] = $at;
            }
        }
        if (str_contains($text, "\u{3000}")) {
            for ($at = strpos($text, "\u{3000}"); $at !== false; $at = strpos($text, "\u{3000}", $at + 3)) {
                $found[] = $at;
            }
            sort($found);
        }
        $offsets = [];
        foreach ($found as $k => $at) {
            $offsets[] = $at - 2 * $k;
        }
        return $offsets;
    }

    /** The characters [$start, $end) of the original. */
    public function span(int $start, int $end): string
    {
        $starts = $this->starts ??= $this->characterStarts();
        $last = \count($starts) - 1;
        $from = $starts[min($start, $last)];
        return substr($this->original, $from, $starts[min(max($end, $start), $last)] - $from);
    }

    /** @return list<int> */
    private function characterStarts(): array
    {
        preg_match_all('/[^\x80-\xBF]/', $this->original, $matches, PREG_OFFSET_CAPTURE);
        $starts = array_column($matches[0], 1);
        $starts[] = \strlen($this->original);
        return $starts;
    }

    /** @return array<string, string> */
    private static function table(): array
    {
        $table = ["\u{3000}" => ' '];
        for ($ascii = 0x21; $ascii <= 0x7E; ++$ascii) {
            $codePoint = $ascii + 0xFEE0;  // three UTF-8 bytes, EF BC 81 to EF BD 9E
            $fullWidth = "\xEF" . \chr(0x80 | ($codePoint >> 6 & 0x3F)) . \chr(0x80 | ($codePoint & 0x3F));
            $table[$fullWidth] = \chr($ascii);
        }
        return $table;
    }
}
