<?php

declare(strict_types=1);

namespace Morvik\Tests;

use Morvik\Segmenter;
use PHPUnit\Framework\TestCase;

/** Every byte of the input reaches the library; what comes back is UTF-8. */
final class BinaryInputTest extends TestCase
{
    private const REPLACEMENT = "\u{FFFD}";

    /** @return iterable<string, array{string, string}> input and the text the library sees */
    public static function inputs(): iterable
    {
        yield 'zero bytes' => ["北京\0清华\0\0大学", "北京\0清华\0\0大学"];
        yield 'a zero byte alone' => ["\0", "\0"];
        yield 'stray continuation byte' => ["北京\x80清华", '北京' . self::REPLACEMENT . '清华'];
        yield 'byte that never starts a character' => ["\xFF大学", self::REPLACEMENT . '大学'];
        yield 'truncated character is one replacement' => ["清华\xE5\xA4", '清华' . self::REPLACEMENT];
        yield 'truncated four-byte character, replaced by as many bytes' => ["\xF0\x9F\x98北京", self::REPLACEMENT . '北京'];
        yield 'overlong form is two replacements' => ["a\xC0\xAFb", 'a' . self::REPLACEMENT . self::REPLACEMENT . 'b'];
        yield 'surrogate is three replacements' => ["\xED\xA0\x80", str_repeat(self::REPLACEMENT, 3)];
        yield 'zero byte next to ill-formed bytes' => ["\0\xFE\0", "\0" . self::REPLACEMENT . "\0"];
    }

    /** @dataProvider inputs */
    public function testPreciseCutGivesBackTheConvertedText(string $input, string $seen): void
    {
        $segmenter = Support::standard();
        self::assertSame($seen, implode('', $segmenter->cut($input)));
        self::assertSame($seen, implode('', $segmenter->cut($input, false)));
        self::assertSame($seen, implode('', array_column($segmenter->tokenize($input), 'word')));
        self::assertSame($seen, implode('', array_column($segmenter->tag($input), 'word')));
    }

    /** @dataProvider inputs */
    public function testEveryReturnedWordIsPartOfTheConvertedText(string $input, string $seen): void
    {
        $segmenter = Support::standard();
        $words = array_merge(
            $segmenter->cutAll($input),
            $segmenter->cutForSearch($input),
            array_column($segmenter->tokenize($input, true), 'word'),
            $segmenter->extractKeywords($input),
            $segmenter->extractKeywordsTextRank($input),
        );
        self::assertNotEmpty($words);
        foreach ($words as $word) {
            self::assertNotSame('', $word);
            self::assertStringContainsString($word, $seen);
        }
    }

    public function testLongTextWithZeroBytesKeepsEveryByte(): void
    {
        $text = str_repeat("我来到北京清华大学\0", 2000);
        self::assertSame($text, implode('', Support::standard()->cut($text)));
    }

    public function testWordsWithZeroBytesCanBeAdded(): void
    {
        $segmenter = Segmenter::empty();
        self::assertSame(9, $segmenter->addWord("a\0b", 9));
        // Known with its whole bytes: the suggestion keeps its frequency.
        self::assertSame(9, $segmenter->addWord("a\0b"));
        self::assertLessThan(9, $segmenter->addWord('a'), 'a is not the word added');

        $segmenter->addWord('北京', 5, "n\0s");
        self::assertSame([['word' => '北京', 'tag' => "n\0s"]], $segmenter->tag('北京'));
    }

    /** @return iterable<string, array{callable(Segmenter): mixed, mixed}> */
    public static function emptyInputs(): iterable
    {
        yield 'cut' => [static fn (Segmenter $s) => $s->cut(''), []];
        yield 'cut without HMM' => [static fn (Segmenter $s) => $s->cut('', false), []];
        yield 'cutAll' => [static fn (Segmenter $s) => $s->cutAll(''), []];
        yield 'cutForSearch' => [static fn (Segmenter $s) => $s->cutForSearch(''), []];
        yield 'tokenize' => [static fn (Segmenter $s) => $s->tokenize(''), []];
        yield 'tokenize for search' => [static fn (Segmenter $s) => $s->tokenize('', true), []];
        yield 'tag' => [static fn (Segmenter $s) => $s->tag(''), []];
        yield 'extractKeywords' => [static fn (Segmenter $s) => $s->extractKeywords(''), []];
        yield 'extractKeywordsTextRank' => [static fn (Segmenter $s) => $s->extractKeywordsTextRank(''), []];
    }

    /**
     * @dataProvider emptyInputs
     * @param callable(Segmenter): mixed $call
     */
    public function testEmptyInput(callable $call, mixed $expected): void
    {
        self::assertSame($expected, $call(Support::standard()));
        self::assertSame($expected, $call(Segmenter::empty()));
    }

    public function testKeywordsOfTextWithZeroBytesAndIllFormedBytes(): void
    {
        $text = str_repeat("清华大学\0\xFF北京\xE5\xA4", 3);
        self::assertEqualsCanonicalizing(['清华大学', '北京'], Support::standard()->extractKeywords($text, 2));
        self::assertEqualsCanonicalizing(['清华大学', '北京'], Support::standard()->extractKeywordsTextRank($text, 2));
    }

    public function testEmptyWordIsNotAdded(): void
    {
        $segmenter = Segmenter::fromDictionary(Support::smallDictionary());
        self::assertSame(0, $segmenter->addWord(''));
        self::assertSame(0, $segmenter->addWord('', 5, 'n'));
        self::assertSame(['北京'], $segmenter->cut('北京'));
    }
}
