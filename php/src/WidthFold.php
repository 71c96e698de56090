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
        $result = [];
        $at = 0;
        foreach ($words as $word) {
            $chars = self::characters($word);
            $result[] = $this->span($at, $at + $chars);
            $at += $chars;
        }
        return $result;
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

    /** Characters of UTF-8 text: the bytes that are not continuation bytes. */
    private static function characters(string $text): int
    {
        return \strlen($text) - preg_match_all('/[\x80-\xBF]/', $text);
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
