<?php

declare(strict_types=1);

namespace Morvik\Tests;

use Morvik\DictionaryException;
use Morvik\DictionaryFault;
use Morvik\Segmenter;
use Morvik\StandardErrorCapture;
use PHPUnit\Framework\TestCase;

/** Loading dictionaries, their failures, and changing words at run time. */
final class DictionaryTest extends TestCase
{
    protected function tearDown(): void
    {
        StandardErrorCapture::setEnabled(true);
        putenv('MORVIK_DICT');
    }

    public function testFromDictionaryUsesTheFrequenciesOfTheFile(): void
    {
        $segmenter = Segmenter::fromDictionary(Support::smallDictionary());
        self::assertSame(['我', '来到', '北京', '清华大学'], $segmenter->cut('我来到北京清华大学', false));
        $cheapWhole = Segmenter::fromDictionary(Support::temporaryFile("清华 10\n大学 10\n清华大学 1\n"));
        self::assertSame(['清华', '大学'], $cheapWhole->cut('清华大学', false));
    }

    public function testEmptySegmenterKnowsNoWords(): void
    {
        self::assertSame(['清', '华', '大', '学'], Segmenter::empty()->cut('清华大学', false));
    }

    public function testDefaultDictionaryIsTakenFromMorvikDict(): void
    {
        putenv('MORVIK_DICT=' . Support::temporaryFile("杭研 100\n"));
        self::assertSame(['杭研', '大', '厦'], Segmenter::withDefaultDictionary()->cut('杭研大厦', false));
        putenv('MORVIK_DICT');
        self::assertSame(['杭', '研', '大厦'], Segmenter::withDefaultDictionary()->cut('杭研大厦', false));
    }

    public function testLoadDictionaryAddsWordsAndReplacesFrequencies(): void
    {
        $segmenter = Segmenter::fromDictionary(Support::smallDictionary());
        $segmenter->loadDictionary(Support::temporaryFile("杭研 100\n清华大学 1\n清华 5000\n大学 5000\n"));
        self::assertSame(['杭研', '清华', '大学'], $segmenter->cut('杭研清华大学', false));
        self::assertSame([['word' => '清华', 'tag' => 'nt']], $segmenter->tag('清华'), 'the tag stays');
    }

    /**
     * @return iterable<string, array{string, string, string, ?string}> contents or a path, the reason, a piece
     *     of the cause, the first bad line and what the message says of it
     */
    public static function badDictionaries(): iterable
    {
        yield 'missing file' => ['path:/nonexistent/dict.txt', DictionaryException::REASON_OPEN, 'No such file', null];
        yield 'frequency that is not a number' => [
            "北京 12\n清华 many n\n", DictionaryException::REASON_CONTENT, '',
            '2: the frequency of 清华 is not a whole number from 0 to 18446744073709551615 (invalid digit found in string)',
        ];
        yield 'frequency of 2^64' => [
            "北京 018446744073709551615\r\n\u{3000}\t清华 18446744073709551616\n", DictionaryException::REASON_CONTENT, '',
            '2: the frequency of 清华 is not a whole number from 0 to 18446744073709551615 (number too large to fit in target type)',
        ];
        yield 'lone plus' => ["北京 +\n", DictionaryException::REASON_CONTENT, '', '1: the frequency of 北京 is not a whole number from 0 to 18446744073709551615 (cannot parse integer from empty string)'];
        yield 'file that is not UTF-8' => ["北京 3\n\xB1\xB1\xBE\xA9 12\n", DictionaryException::REASON_CONTENT, '', '2: not valid UTF-8'];
        yield 'path that is not UTF-8' => ["path:/tmp/\xFF.txt", DictionaryException::REASON_PATH, 'UTF-8', null];
        yield 'path with a zero byte' => ["path:/tmp/a\0b", DictionaryException::REASON_PATH, 'zero byte', null];
    }

    private static function pathFor(string $contentsOrPath): string
    {
        return str_starts_with($contentsOrPath, 'path:')
            ? substr($contentsOrPath, 5)
            : Support::temporaryFile($contentsOrPath);
    }

    /** @dataProvider badDictionaries */
    public function testFromDictionaryThrowsWithTheCause(string $contentsOrPath, string $reason, string $cause, ?string $line): void
    {
        foreach ([true, false] as $capture) {
            StandardErrorCapture::setEnabled($capture);
            $path = self::pathFor($contentsOrPath);
            [$e, $stderr] = Support::withStandardErrorRead(static function () use ($path): ?DictionaryException {
                try {
                    Segmenter::fromDictionary($path);
                    return null;
                } catch (DictionaryException $e) {
                    return $e;
                }
            });
            self::assertInstanceOf(DictionaryException::class, $e, 'no exception');
            self::assertLibraryReported($reason, $stderr);
            self::assertSame($path, $e->getPath());
            self::assertSame($reason, $e->getReason(), $e->getMessage());
            if ($cause !== '') {
                self::assertStringContainsStringIgnoringCase($cause, $e->getCause());
            }
            self::assertStringContainsString($e->getCause(), $e->getMessage());
            if ($line === null) {
                self::assertNull($e->getBadLine());
            } else {
                self::assertSame((int) $line, $e->getBadLine());
                self::assertStringContainsString("(line $line)", $e->getMessage());
            }
        }
    }

    /** @dataProvider badDictionaries */
    public function testFailedLoadThrowsAndLeavesTheSegmenterAsItWas(
        string $contentsOrPath,
        string $reason,
        string $cause,
        ?string $line,
    ): void {
        foreach ([true, false] as $capture) {
            StandardErrorCapture::setEnabled($capture);
            $segmenter = Segmenter::fromDictionary(Support::smallDictionary());
            // A bad file whose first lines are good must not half-apply.
            $path = self::pathFor(str_starts_with($contentsOrPath, 'path:') ? $contentsOrPath : "杭研 100\n" . $contentsOrPath);
            [$e, $stderr] = Support::withStandardErrorRead(static function () use ($segmenter, $path): ?DictionaryException {
                try {
                    $segmenter->loadDictionary($path);
                    return null;
                } catch (DictionaryException $e) {
                    return $e;
                }
            });
            self::assertInstanceOf(DictionaryException::class, $e, 'no exception');
            self::assertSame($reason, $e->getReason(), $e->getMessage());
            self::assertLibraryReported($reason, $stderr);
            // One good line comes first here.
            self::assertSame($line === null ? null : (int) $line + 1, $e->getBadLine());
            self::assertSame(['杭', '研', '北京'], $segmenter->cut('杭研北京', false));
        }
    }

    /** @return iterable<string, array{string, ?string}> contents, the fault found */
    public static function faultyTexts(): iterable
    {
        yield 'good lines, blank lines, byte-order mark' => ["\u{FEFF}北京 3\n\n \t\n清华 +07 n extra\n大学", null];
        yield 'bad last line without a line end' => ["北京 3\n大学 3x", 'line 2: the frequency of 大学 is not a whole number from 0 to 18446744073709551615 (invalid digit found in string)'];
        yield 'line of 4 MiB' => ["北京 3\n" . str_repeat('a', 4 << 20) . "\n", null];
        yield 'line over 4 MiB' => ["北京 3\n" . str_repeat('a', (4 << 20) + 1) . " 3\n", 'line 2: longer than 4 MiB'];
    }

    /** @dataProvider faultyTexts */
    public function testTheFirstBadLineIsFound(string $contents, ?string $fault): void
    {
        self::assertSame($fault, DictionaryFault::find(Support::temporaryFile($contents))?->describe());
    }

    /** A path with a zero byte never reaches the library; everything else is reported by it. */
    private static function assertLibraryReported(string $reason, string $stderr): void
    {
        if ($stderr === '' && $reason === DictionaryException::REASON_PATH) {
            return;
        }
        self::assertMatchesRegularExpression('/^(字典文件路径错误|打开字典文件失败|加载字典文件失败): /', $stderr);
    }

    public function testCapturedReportIsTheLibrarysAndIsStillWrittenToStandardError(): void
    {
        $bad = Support::temporaryFile("北京 12\n清华 many\n");
        $code = sprintf(<<<'PHP'
            try {
                Morvik\Segmenter::fromDictionary(%s);
            } catch (Morvik\DictionaryException $e) {
                echo json_encode([$e->getReason(), $e->getReport(), $e->getMessage()]);
            }
            PHP, var_export($bad, true));
        $run = Support::runPhp($code);
        self::assertSame(0, $run['status'], $run['stderr']);
        [$reason, $report, $message] = json_decode($run['stdout'], true, 512, JSON_THROW_ON_ERROR);
        self::assertSame(DictionaryException::REASON_CONTENT, $reason);
        self::assertStringStartsWith('加载字典文件失败: ', $report);
        self::assertStringContainsString(trim($report), $message);
        self::assertSame($report, $run['stderr'], 'the report reaches standard error once');
    }

    public function testWithoutCaptureTheLibraryStillReportsOnStandardError(): void
    {
        $code = <<<'PHP'
            Morvik\StandardErrorCapture::setEnabled(false);
            $segmenter = Morvik\Segmenter::empty();
            try {
                $segmenter->loadDictionary('/nonexistent/dict.txt');
            } catch (Morvik\DictionaryException $e) {
                echo $e->getReason(), ' ', var_export($e->getReport(), true);
            }
            PHP;
        $run = Support::runPhp($code);
        self::assertSame('open NULL', $run['stdout']);
        self::assertStringStartsWith('打开字典文件失败: ', $run['stderr']);
    }

    public function testCaptureIsAvailableInTheCli(): void
    {
        if (PHP_OS_FAMILY === 'Windows') {
            self::markTestSkipped('standard error is not captured on Windows');
        }
        self::assertTrue(StandardErrorCapture::isAvailable());
    }

    public function testSuggestedFrequencyKeepsTheSegmentWholeOnceAdded(): void
    {
        $segmenter = Segmenter::withDefaultDictionary();
        self::assertSame(['杭', '研', '大厦'], $segmenter->cut('杭研大厦', false));
        $suggested = $segmenter->suggestFrequency('杭研');
        self::assertGreaterThanOrEqual(1, $suggested);
        self::assertSame(['杭', '研', '大厦'], $segmenter->cut('杭研大厦', false), 'suggesting changes nothing');

        self::assertSame($suggested, $segmenter->addWord('杭研'));
        self::assertSame(['杭研', '大厦'], $segmenter->cut('杭研大厦', false));
        self::assertGreaterThanOrEqual($suggested, $segmenter->suggestFrequency('杭研'));
    }

    public function testSuggestedFrequencyOnAnEmptySegmenter(): void
    {
        self::assertSame(1, Segmenter::empty()->suggestFrequency('台中'));
        self::assertSame(1, Segmenter::empty()->suggestFrequency(''));
    }

    public function testFrequenciesAbovePhpIntMaxComeBackAsPhpIntMax(): void
    {
        $segmenter = Segmenter::fromDictionary(Support::temporaryFile(
            "北京 18446744073709551615\n清华 9223372036854775808\n大学 9223372036854775807\n",
        ));
        self::assertSame(PHP_INT_MAX, $segmenter->suggestFrequency('北京'));
        self::assertSame(PHP_INT_MAX, $segmenter->suggestFrequency('清华'));
        self::assertSame(PHP_INT_MAX, $segmenter->addWord('清华'));
        self::assertSame(PHP_INT_MAX, $segmenter->addWord('大学', PHP_INT_MAX));
    }

    public function testAddWordWithFrequencyAndTag(): void
    {
        $segmenter = Segmenter::fromDictionary(Support::smallDictionary());
        self::assertSame(50, $segmenter->addWord('杭研', 50, 'nz'));
        self::assertSame([['word' => '杭研', 'tag' => 'nz']], $segmenter->tag('杭研'));
        // A known word takes the new frequency and keeps its tag.
        self::assertSame(7, $segmenter->addWord('杭研', 7, 'x'));
        self::assertSame([['word' => '杭研', 'tag' => 'nz']], $segmenter->tag('杭研'));
        // Without a tag, a new word has an empty one.
        $segmenter->addWord('网易', 10);
        self::assertSame([['word' => '网易', 'tag' => '']], $segmenter->tag('网易'));
    }

    public function testAddWordRefusesANegativeFrequency(): void
    {
        $this->expectException(\InvalidArgumentException::class);
        Segmenter::empty()->addWord('杭研', -1);
    }
}
