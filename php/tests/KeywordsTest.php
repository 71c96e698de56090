<?php

declare(strict_types=1);

namespace Morvik\Tests;

use Morvik\Segmenter;
use PHPUnit\Framework\TestCase;

/** TF-IDF and TextRank keywords, with the tagged small dictionary. */
final class KeywordsTest extends TestCase
{
    private const TEXT = '我来到北京清华大学研究生命起源，中国科学院的研究生来到北京。北京 the the and';

    private static function segmenter(): Segmenter
    {
        return Segmenter::fromDictionary(Support::smallDictionary());
    }

    public function testTfidfKeepsWordsOfTwoCharactersOrMoreThatAreNoStopWords(): void
    {
        self::assertEqualsCanonicalizing(
            ['北京', '来到', '起源', '中国科学院', '清华大学', '研究生', '生命', '研究'],
            self::segmenter()->extractKeywords(self::TEXT, 20),
        );
    }

    public function testTheMostFrequentWordComesFirst(): void
    {
        $text = self::TEXT . str_repeat('北京，', 10);
        self::assertSame('北京', self::segmenter()->extractKeywords($text, 3)[0]);
        self::assertSame('北京', self::segmenter()->extractKeywordsTextRank($text, 3)[0]);
    }

    public function testTopKCutsTheRankedList(): void
    {
        $segmenter = self::segmenter();
        $all = $segmenter->extractKeywords(self::TEXT, 20);
        self::assertSame(array_slice($all, 0, 3), $segmenter->extractKeywords(self::TEXT, 3));
        self::assertSame([], $segmenter->extractKeywords(self::TEXT, 0));
        self::assertSame(
            array_slice($segmenter->extractKeywordsTextRank(self::TEXT, 20), 0, 2),
            $segmenter->extractKeywordsTextRank(self::TEXT, 2),
        );
        self::assertSame([], $segmenter->extractKeywordsTextRank(self::TEXT, 0));
    }

    /** @return iterable<string, array{list<string>|array<string, string>, list<string>}> */
    public static function allowedTags(): iterable
    {
        yield 'one tag' => [['ns'], ['北京']];
        yield 'two tags' => [['ns', 'nt'], ['北京', '中国科学院', '清华大学']];
        yield 'keys are ignored' => [['a' => 'nt', 'b' => 'ns'], ['北京', '中国科学院', '清华大学']];
        yield 'tags are compared whole' => [['n'], ['起源', '研究生', '生命']];
        yield 'a tag nobody has' => [['zz'], []];
    }

    /**
     * @dataProvider allowedTags
     * @param array<string> $tags
     * @param list<string> $expected
     */
    public function testAllowedTagsFilterBothExtractors(array $tags, array $expected): void
    {
        $segmenter = self::segmenter();
        self::assertEqualsCanonicalizing($expected, $segmenter->extractKeywords(self::TEXT, 20, $tags));
        self::assertEqualsCanonicalizing($expected, $segmenter->extractKeywordsTextRank(self::TEXT, 20, $tags));
    }

    public function testTextRankPutsOneCharacterWordsLastWithoutAllowedTags(): void
    {
        $keywords = self::segmenter()->extractKeywordsTextRank(self::TEXT, 30);
        $short = array_filter($keywords, static fn (string $w): bool => Support::characters($w) < 2 || $w === 'the' || $w === 'and');
        self::assertNotEmpty($short);
        self::assertSame(array_keys($short), range(count($keywords) - count($short), count($keywords) - 1));
    }

    public function testTheExtractorSeesWordsAddedAfterItWasMade(): void
    {
        $segmenter = self::segmenter();
        $text = str_repeat('杭研，', 10) . '北京';
        self::assertSame(['北京'], $segmenter->extractKeywords($text, 5), 'made the extractor; 杭 and 研 are single characters');
        $segmenter->addWord('杭研', 100, 'nz');
        self::assertSame(['杭研', '北京'], $segmenter->extractKeywords($text, 5));
        self::assertSame(['杭研'], $segmenter->extractKeywords($text, 5, ['nz']));
    }

    public function testEmptyText(): void
    {
        $segmenter = self::segmenter();
        self::assertSame([], $segmenter->extractKeywords(''));
        self::assertSame([], $segmenter->extractKeywordsTextRank(''));
        self::assertSame([], Segmenter::empty()->extractKeywords('', 5, ['n']));
    }

    /** @return iterable<string, array{int, array<mixed>}> */
    public static function badArguments(): iterable
    {
        yield 'negative topK' => [-1, []];
        yield 'a tag that is no string' => [5, ['n', 3]];
        yield 'a tag with a zero byte' => [5, ["n\0s"]];
        yield 'a tag that is not UTF-8' => [5, ["\xFF"]];
    }

    /**
     * @dataProvider badArguments
     * @param array<mixed> $tags
     */
    public function testBadArgumentsAreRefused(int $topK, array $tags): void
    {
        $segmenter = self::segmenter();
        foreach (['extractKeywords', 'extractKeywordsTextRank'] as $method) {
            try {
                $segmenter->$method(self::TEXT, $topK, $tags);
                self::fail("$method accepted them");
            } catch (\InvalidArgumentException) {
            }
        }
        self::assertCount(1, $segmenter->extractKeywords(self::TEXT, 1), 'still usable');
    }
}
