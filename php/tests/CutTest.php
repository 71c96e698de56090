<?php

declare(strict_types=1);

namespace Morvik\Tests;

use Morvik\Segmenter;
use PHPUnit\Framework\TestCase;

/** The cuts, tokens and tags. */
final class CutTest extends TestCase
{
    /** The tagged small dictionary, for cases that must not move with the default one. */
    private static function small(): Segmenter
    {
        return Segmenter::fromDictionary(Support::smallDictionary());
    }

    /** @return iterable<string, array{string, bool, list<string>}> */
    public static function preciseCuts(): iterable
    {
        yield 'dictionary words' => ['我来到北京清华大学', true, ['我', '来到', '北京', '清华大学']];
        yield 'without HMM it stays in characters' => ['他来到了网易杭研大厦', false, ['他', '来到', '了', '网易', '杭', '研', '大厦']];
        yield 'ASCII and digits' => ['PHP 8.2与FFI', true, ['PHP', ' ', '8.2', '与', 'FFI']];
    }

    /**
     * @dataProvider preciseCuts
     * @param list<string> $expected
     */
    public function testCut(string $text, bool $hmm, array $expected): void
    {
        self::assertSame($expected, Support::standard()->cut($text, $hmm));
    }

    public function testTheHmmJoinsCharactersTheDictionaryLeavesAlone(): void
    {
        $segmenter = Segmenter::empty();
        $text = '他来到了网易杭研大厦';
        self::assertSame(preg_split('//u', $text, -1, PREG_SPLIT_NO_EMPTY), $segmenter->cut($text, false));
        $withHmm = $segmenter->cut($text, true);
        self::assertLessThan(10, count($withHmm));
        self::assertSame($text, implode('', $withHmm));
        self::assertSame($withHmm, $segmenter->cut($text), 'the HMM is on by default');
    }

    public function testCutAllGivesEveryDictionaryWordInOrderOfStart(): void
    {
        self::assertSame(
            ['中国', '中国科学院', '科学', '科学院', '学院', '研究', '研究生'],
            self::small()->cutAll('中国科学院研究生'),
        );
    }

    public function testCutForSearchPutsTheShortWordsBeforeTheLongOne(): void
    {
        $expected = ['中国', '科学', '学院', '科学院', '中国科学院', '研究', '研究生'];
        self::assertSame($expected, self::small()->cutForSearch('中国科学院研究生'));
        self::assertSame($expected, self::small()->cutForSearch('中国科学院研究生', false));
        self::assertSame(
            ['他', '来到', '了', '网易', '杭', '研', '大厦'],
            Support::standard()->cutForSearch('他来到了网易杭研大厦', false),
        );
    }

    public function testTokensOfThePreciseCutTileTheTextInCharacters(): void
    {
        $wellFormed = '我来到北京清华大学, ok 2024年';
        $text = $wellFormed . "\xFF末";
        $segmenter = Support::standard();
        $tokens = $segmenter->tokenize($text);

        self::assertSame($segmenter->cut($text), array_column($tokens, 'word'));
        $position = 0;
        foreach ($tokens as $token) {
            self::assertSame(['word', 'start', 'end'], array_keys($token));
            self::assertSame($position, $token['start'], 'tokens follow each other');
            self::assertSame(Support::characters($token['word']), $token['end'] - $token['start']);
            $position = $token['end'];
        }
        // The replaced byte counts as one character.
        self::assertSame(Support::characters($wellFormed) + 2, $position);
    }

    public function testSearchTokensAddThePiecesOfLongWords(): void
    {
        self::assertSame(
            [
                ['word' => '中国', 'start' => 0, 'end' => 2],
                ['word' => '科学', 'start' => 2, 'end' => 4],
                ['word' => '学院', 'start' => 3, 'end' => 5],
                ['word' => '科学院', 'start' => 2, 'end' => 5],
                ['word' => '中国科学院', 'start' => 0, 'end' => 5],
                ['word' => '研究', 'start' => 5, 'end' => 7],
                ['word' => '研究生', 'start' => 5, 'end' => 8],
            ],
            self::small()->tokenize('中国科学院研究生', true),
        );
    }

    public function testTokenizeWithoutHmm(): void
    {
        self::assertSame(
            ['杭', '研'],
            array_column(Support::standard()->tokenize('杭研', false, false), 'word'),
        );
    }

    public function testTagsComeFromTheDictionaryOrFromTheKindOfWord(): void
    {
        $segmenter = self::small();
        self::assertSame(
            [
                ['word' => '我', 'tag' => 'r'],
                ['word' => '来到', 'tag' => 'v'],
                ['word' => '北京', 'tag' => 'ns'],
                ['word' => ' ', 'tag' => 'x'],
                ['word' => 'iPhone', 'tag' => 'eng'],
                ['word' => ' ', 'tag' => 'x'],
                ['word' => '2024', 'tag' => 'm'],
            ],
            $segmenter->tag('我来到北京 iPhone 2024'),
        );
        self::assertSame(['word' => '清华大学', 'tag' => 'nt'], $segmenter->tag('清华大学', false)[0]);
    }
}
