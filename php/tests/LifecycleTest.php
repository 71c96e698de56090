<?php

declare(strict_types=1);

namespace Morvik\Tests;

use Morvik\Library;
use Morvik\Segmenter;
use PHPUnit\Framework\TestCase;

/** Ownership of the library's memory: freeing, closing, and no leaks. */
final class LifecycleTest extends TestCase
{
    /** Growth of the resident set allowed over the measured loop. */
    private const RSS_TOLERANCE = 4 * 1024 * 1024;

    /** @return iterable<string, array{callable(Segmenter): mixed}> */
    public static function everyMethod(): iterable
    {
        yield 'loadDictionary' => [static fn (Segmenter $s) => $s->loadDictionary(Support::smallDictionary())];
        yield 'cut' => [static fn (Segmenter $s) => $s->cut('北京')];
        yield 'cutAll' => [static fn (Segmenter $s) => $s->cutAll('北京')];
        yield 'cutForSearch' => [static fn (Segmenter $s) => $s->cutForSearch('北京')];
        yield 'tokenize' => [static fn (Segmenter $s) => $s->tokenize('北京')];
        yield 'tag' => [static fn (Segmenter $s) => $s->tag('北京')];
        yield 'suggestFrequency' => [static fn (Segmenter $s) => $s->suggestFrequency('北京')];
        yield 'addWord' => [static fn (Segmenter $s) => $s->addWord('北京', 3)];
        yield 'extractKeywords' => [static fn (Segmenter $s) => $s->extractKeywords('北京')];
        yield 'extractKeywordsTextRank' => [static fn (Segmenter $s) => $s->extractKeywordsTextRank('北京')];
    }

    /**
     * @dataProvider everyMethod
     * @param callable(Segmenter): mixed $call
     */
    public function testAClosedSegmenterRefusesEveryMethod(callable $call): void
    {
        $segmenter = Segmenter::fromDictionary(Support::smallDictionary());
        $segmenter->extractKeywords('北京大学');
        $segmenter->close();
        self::assertTrue($segmenter->isClosed());
        $this->expectException(\LogicException::class);
        $call($segmenter);
    }

    public function testCloseTwiceIsHarmless(): void
    {
        $segmenter = Segmenter::empty();
        self::assertFalse($segmenter->isClosed());
        $segmenter->close();
        $segmenter->close();
        self::assertTrue($segmenter->isClosed());
    }

    public function testASegmenterCannotBeCopied(): void
    {
        $segmenter = Segmenter::empty();
        try {
            clone $segmenter;
            self::fail('cloned');
        } catch (\LogicException) {
        }
        try {
            serialize($segmenter);
            self::fail('serialized');
        } catch (\LogicException) {
        }
        self::assertSame(['北京'], $segmenter->cut('北京'), 'the original still works');
    }

    public function testEachSegmenterHasItsOwnWords(): void
    {
        $one = Segmenter::empty();
        $two = Segmenter::empty();
        $one->addWord('杭研', 1000);
        self::assertSame(['杭研'], $one->cut('杭研', false));
        self::assertSame(['杭', '研'], $two->cut('杭研', false));
    }

    public function testRepeatedUseAndFreeingKeepsMemoryFlat(): void
    {
        if (Support::residentBytes() === null) {
            self::markTestSkipped('the resident set size is read from /proc');
        }
        $page = self::page();
        $dictionary = Support::generatedDictionary();
        $round = static function (int $i) use ($page, $dictionary): void {
            $segmenter = $i % 3 === 0 ? Segmenter::empty() : Segmenter::fromDictionary($dictionary);
            $segmenter->cut($page);
            $segmenter->cut($page, false);
            $segmenter->cutAll($page);
            $segmenter->cutForSearch($page);
            $segmenter->tokenize($page);
            $segmenter->tokenize($page, true);
            $segmenter->tag($page);
            $segmenter->suggestFrequency('研究生命');
            $segmenter->addWord('生命起源', null, 'n');
            $segmenter->extractKeywordsTextRank($page, 5, ['n']);
            if ($i % 10 === 1) {
                // Making an extractor reads the whole IDF table: every tenth round.
                $segmenter->extractKeywords($page, 5);
                $segmenter->extractKeywords($page, 5, ['n', 'ns']);
            }
            if ($i % 2 === 0) {
                $segmenter->close();
            }
            // Otherwise the destructor frees it here.
        };
        for ($i = 0; $i < 100; ++$i) {
            $round($i);
        }
        gc_collect_cycles();
        $rssBefore = Support::residentBytes();
        $phpBefore = memory_get_usage();
        for ($i = 0; $i < 1000; ++$i) {
            $round($i);
        }
        gc_collect_cycles();
        $rssGrowth = Support::residentBytes() - $rssBefore;
        self::assertLessThan(self::RSS_TOLERANCE, $rssGrowth, "resident set grew by $rssGrowth bytes");
        self::assertLessThan(64 * 1024, memory_get_usage() - $phpBefore, 'PHP memory grew');
    }

    /**
     * The check above would see a leak: the same kind of loop that frees
     * nothing grows the resident set past the tolerance, whether it is the
     * lists or the segmenters that are not freed.
     */
    public function testTheResidentSetShowsLeaks(): void
    {
        if (Support::residentBytes() === null) {
            self::markTestSkipped('the resident set size is read from /proc');
        }
        $code = sprintf(<<<'PHP'
            $ffi = Morvik\Library::load()->ffi();
            $dictionary = %s;
            $page = %s;
            $handle = $ffi->morvik_with_dict($dictionary);
            $rss = Morvik\Tests\Support::residentBytes();
            for ($i = 0; $i < 1000; ++$i) {
                $ffi->morvik_cut($handle, $page, strlen($page), true); // never freed
            }
            $lists = Morvik\Tests\Support::residentBytes() - $rss;
            $rss = Morvik\Tests\Support::residentBytes();
            for ($i = 0; $i < 700; ++$i) {
                $ffi->morvik_with_dict($dictionary); // never freed
            }
            echo $lists, ' ', Morvik\Tests\Support::residentBytes() - $rss;
            PHP, var_export(Support::generatedDictionary(), true), var_export(self::page(), true));
        $run = Support::runPhp($code);
        self::assertSame(0, $run['status'], $run['stderr']);
        [$lists, $segmenters] = array_map('intval', explode(' ', $run['stdout']));
        self::assertGreaterThan(self::RSS_TOLERANCE, $lists, 'leaked lists');
        self::assertGreaterThan(self::RSS_TOLERANCE, $segmenters, 'leaked segmenters');
    }

    public function testSegmentersOfTheSameLibraryAreIndependentOfItsObject(): void
    {
        $library = Library::load();
        self::assertSame($library, Library::load(), 'the default library is loaded once');
        $segmenter = Segmenter::empty($library);
        unset($library);
        self::assertSame(['北京'], $segmenter->cut('北京'));
    }

    /** About a page of text: 600 characters of dictionary words and punctuation. */
    private static function page(): string
    {
        return str_repeat('我来到北京清华大学研究生命起源，中国科学院的研究生来到北京。', 20);
    }
}
