<?php

declare(strict_types=1);

namespace Morvik\Tests;

use Morvik\Segmenter;
use Morvik\WidthFold;
use PHPUnit\Framework\TestCase;

/** Segmenter::setFoldWidth(): full-width forms cut as ASCII, words given as written. */
final class WidthFoldTest extends TestCase
{
    private static function folding(): Segmenter
    {
        $segmenter = Segmenter::fromDictionary(Support::smallDictionary());
        $segmenter->setFoldWidth(true);
        return $segmenter;
    }

    public function testOnByDefaultAndOffOnRequest(): void
    {
        $segmenter = Segmenter::fromDictionary(Support::smallDictionary());
        self::assertTrue($segmenter->foldsWidth());
        self::assertSame(['１９９６', '年'], $segmenter->cut('１９９６年', false));
        self::assertSame(['internet'], $segmenter->extractKeywords('ｉｎｔｅｒｎｅｔ', 3));
        $segmenter->setFoldWidth(false);
        self::assertFalse($segmenter->foldsWidth());
        self::assertSame(['１', '９', '９', '６', '年'], $segmenter->cut('１９９６年', false));
        self::assertSame([], $segmenter->extractKeywords('ｉｎｔｅｒｎｅｔ', 3));
    }

    /** @return iterable<string, array{string, list<string>}> */
    public static function cuts(): iterable
    {
        yield 'full-width digits and letters' => ['１９９６年ｉｎｔｅｒｎｅｔ北京', ['１９９６', '年', 'ｉｎｔｅｒｎｅｔ', '北京']];
        yield 'the ideographic space and signs' => ['ＰＨＰ　８．２与ＦＦＩ', ['ＰＨＰ', '　', '８．２', '与', 'ＦＦＩ']];
        yield 'mixed with ASCII' => ['PHP ８.２', ['PHP', ' ', '８.２']];
        yield 'nothing to fold' => ['北京，PHP', ['北京', '，', 'PHP']];
        yield 'beyond the block: U+FF00 and U+FF5F stay' => ["\u{FF00}\u{FF5F}", ["\u{FF00}", "\u{FF5F}"]];
    }

    /**
     * @dataProvider cuts
     * @param list<string> $expected
     */
    public function testCutGivesTheWordsAsWritten(string $text, array $expected): void
    {
        $words = self::folding()->cut($text);
        self::assertSame($expected, $words);
        self::assertSame($text, implode('', $words));
    }

    /**
     * The folding cases shared with the engine's and the tool's tests, in
     * the C sources' tests/ folder: the fold, and the precise cut without
     * the HMM and with it, the words as written.
     */
    public function testTheCasesSharedWithTheEngineAndTheTool(): void
    {
        $folder = dirname(__DIR__, 2) . '/tests';
        if (!is_file($folder . '/width_fold_cases.txt')) {
            self::markTestSkipped('the C sources are not next to the package');
        }
        $segmenter = Segmenter::fromDictionary($folder . '/width_fold_dict.txt');
        $segmenter->setFoldWidth(true);
        $cases = 0;
        foreach (file($folder . '/width_fold_cases.txt', FILE_IGNORE_NEW_LINES) ?: [] as $line) {
            if ($line === '' || $line[0] === '#') {
                continue;
            }
            $fields = explode("\t", $line);
            self::assertCount(4, $fields, $line);
            [$text, $folded, $words, $wordsHmm] = $fields;
            self::assertSame($folded, WidthFold::foldText($text), $text);
            self::assertSame(explode(' / ', $words), $segmenter->cut($text, false), $text);
            self::assertSame(explode(' / ', $wordsHmm), $segmenter->cut($text, true), $text);
            ++$cases;
        }
        self::assertGreaterThan(0, $cases);
    }

    public function testRoundTripOfGeneratedText(): void
    {
        $pieces = ['１', '9', 'ａ', 'Z', 'ｉｎｔｅｒｎｅｔ', '　', ' ', '北京', '清华大学', '的', '！', '%', '％', '～'];
        $segmenter = self::folding();
        mt_srand(11);
        for ($line = 0; $line < 200; ++$line) {
            $text = '';
            for ($i = mt_rand(0, 10); $i > 0; --$i) {
                $text .= $pieces[mt_rand(0, \count($pieces) - 1)];
            }
            foreach ([false, true] as $hmm) {
                self::assertSame($text, implode('', $segmenter->cut($text, $hmm)), $text);
                self::assertSame($text, implode('', array_column($segmenter->tag($text, $hmm), 'word')), $text);
            }
            $characters = preg_split('//u', $text, -1, PREG_SPLIT_NO_EMPTY);
            foreach ($segmenter->tokenize($text, true) as $token) {
                $span = implode('', \array_slice($characters, $token['start'], $token['end'] - $token['start']));
                self::assertSame($span, $token['word'], $text);
            }
            self::assertSame(
                array_column($segmenter->tokenize($text, true), 'word'),
                $segmenter->cutForSearch($text),
                $text,
            );
        }
    }

    public function testTagsAreThoseOfTheFoldedWords(): void
    {
        self::assertSame(
            [['word' => 'ｉｎｔｅｒｎｅｔ', 'tag' => 'eng'], ['word' => '　', 'tag' => 'x'], ['word' => '２０２０', 'tag' => 'm']],
            self::folding()->tag('ｉｎｔｅｒｎｅｔ　２０２０'),
        );
    }

    public function testKeywordsComeInTheirFoldedSpelling(): void
    {
        $segmenter = self::folding();
        self::assertSame(['internet'], $segmenter->extractKeywords('ｉｎｔｅｒｎｅｔ，internet', 5));
        self::assertSame(['internet'], $segmenter->extractKeywordsTextRank('ｉｎｔｅｒｎｅｔ，internet', 5, ['eng']));
    }

    public function testIllFormedBytesComeBackAsReplacementCharacters(): void
    {
        self::assertSame(['１', "\u{FFFD}", '２'], self::folding()->cut("１\xFF２", false));
        self::assertSame(['１２', "\u{FFFD}"], self::folding()->cut("１２\xE3\x80", false));
    }
}
