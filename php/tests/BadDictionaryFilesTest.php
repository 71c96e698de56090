<?php

declare(strict_types=1);

namespace Morvik\Tests;

use Morvik\DictionaryException;
use Morvik\Segmenter;
use Morvik\StandardErrorCapture;
use PHPUnit\Framework\TestCase;

/**
 * The bad dictionary files of the library's own test (tests/data/
 * bad_dictionaries.txt, whose head says what its keys mean), loaded through
 * the package under an error handler that turns every notice and warning
 * into an exception, as frameworks do: each gives its DictionaryException
 * and nothing else, with the library's report and the line it refuses.
 */
final class BadDictionaryFilesTest extends TestCase
{
    private static ?string $scratch = null;

    protected function tearDown(): void
    {
        StandardErrorCapture::setEnabled(true);
    }

    private static function tablePath(): string
    {
        return dirname(__DIR__, 2) . '/tests/data/bad_dictionaries.txt';
    }

    /**
     * @return array<string, array{array{parts: list<array{0: string, 1: string, 2?: int}>, path: string, report: string, reason: string, line: ?int}}>
     */
    public static function cases(): array
    {
        if (!is_file(self::tablePath())) {
            // The package installed without the C sources.
            return ['no table' => [[]]];
        }
        $cases = [];
        $name = null;
        foreach (explode("\n", (string) file_get_contents(self::tablePath())) as $number => $line) {
            if ($line === '' || $line[0] === '#') {
                continue;
            }
            [$key, $value] = explode(' ', $line, 2) + [1 => ''];
            if ($key === 'case') {
                $name = $value;
                $cases[$name] = [['parts' => [], 'path' => '', 'report' => '', 'reason' => '', 'line' => null, 'word' => null]];
                continue;
            }
            $where = self::tablePath() . ':' . ($number + 1);
            if ($name === null) {
                throw new \UnexpectedValueException("$where: a line before the first case");
            }
            $case = &$cases[$name][0];
            match ($key) {
                'bytes' => $case['parts'][] = ['bytes', self::unescape($value, $where)],
                'lines' => $case['parts'][] = ['lines', $value],
                'repeat' => $case['parts'][] = ['repeat', self::unescape(explode(' ', $value, 2)[1] ?? '', $where), (int) $value],
                'path' => $case['path'] = $value,
                'report' => $case['report'] = $value . "\n",
                'reason' => $case['reason'] = $value,
                'line' => $case['line'] = (int) $value,
                'word' => $case['word'] = $value,
                default => throw new \UnexpectedValueException("$where: cannot read this line"),
            };
            unset($case);
        }
        return $cases;
    }

    private static function unescape(string $text, string $where): string
    {
        $escapes = ['n' => "\n", 'r' => "\r", 't' => "\t", '0' => "\0", '\\' => '\\'];
        return preg_replace_callback('/\\\\(x[0-9A-Fa-f]{2}|.?)/', static function (array $m) use ($escapes, $where): string {
            if (isset($escapes[$m[1]])) {
                return $escapes[$m[1]];
            }
            if (\strlen($m[1]) === 3) {
                return \chr((int) hexdec(substr($m[1], 1)));
            }
            throw new \UnexpectedValueException("$where: a bad escape");
        }, $text) ?? throw new \UnexpectedValueException("$where: not UTF-8");
    }

    /** The good lines of the library's test: two ideographs, a frequency and the tag n. */
    private static function goodLines(int $count): string
    {
        $out = '';
        for ($i = 0; $i < $count; ++$i) {
            $out .= mb_chr(0x5000 + 2 * ($i % 8000)) . mb_chr(0x5001 + 2 * ($i % 8000)) . ' ' . ($i + 1) . " n\n";
        }
        return $out;
    }

    /** @param array{parts: list<array{0: string, 1: string, 2?: int}>, path: string} $case */
    private static function make(array $case): string
    {
        $directory = self::$scratch ??= (static function (): string {
            $path = sys_get_temp_dir() . '/morvik-bad-dict-' . getmypid() . '-' . bin2hex(random_bytes(4));
            mkdir($path);
            register_shutdown_function(static fn () => exec('chmod -R u+rwx ' . escapeshellarg($path) . '; rm -rf ' . escapeshellarg($path)));
            return $path;
        })();
        if ($case['path'] === 'directory') {
            $folder = $directory . '/folder-' . bin2hex(random_bytes(4));
            mkdir($folder);
            return $folder;
        }
        if ($case['path'] === 'missing') {
            return $directory . '/missing.txt';
        }
        if ($case['path'] !== '' && $case['path'] !== 'unreadable') {
            return $case['path'];
        }
        $content = '';
        foreach ($case['parts'] as $part) {
            $content .= match ($part[0]) {
                'bytes' => $part[1],
                'lines' => self::goodLines((int) $part[1]),
                'repeat' => str_repeat($part[1], $part[2]),
            };
        }
        $file = $directory . '/' . bin2hex(random_bytes(6)) . '.txt';
        file_put_contents($file, $content);
        if ($case['path'] === 'unreadable') {
            chmod($file, 0);
        }
        return $file;
    }

    /** What the package says is wrong with the line, for the library's report. */
    private static function problemOf(string $report): string
    {
        if (preg_match('/InvalidDictEntry\("(.*)"\)/', $report, $m) === 1) {
            return "($m[1])";
        }
        if (str_contains($report, 'stream did not contain valid UTF-8')) {
            return 'not valid UTF-8';
        }
        if (str_contains($report, 'a line is longer than the limit of 4194304 bytes')) {
            return 'longer than 4 MiB';
        }
        self::fail("no problem known for $report");
    }

    /**
     * @dataProvider cases
     * @param array{parts: list<array{0: string, 1: string, 2?: int}>, path: string, report: string, reason: string, line: ?int} $case
     */
    public function testEachFileGivesTheLibrarysReportAndNoNotice(array $case): void
    {
        if ($case === []) {
            self::markTestSkipped('the C sources are not next to the package');
        }
        $path = self::make($case);
        if ($case['path'] === 'unreadable' && is_readable($path)) {
            self::markTestSkipped('the file reads despite mode 000 (running as root?): no permission error to test');
        }
        set_error_handler(static function (int $level, string $message, string $file, int $line): never {
            // Whatever error_reporting says, as the simplest handlers do: a
            // notice under @ counts as well.
            throw new \ErrorException($message, 0, $level, $file, $line);
        });
        try {
            foreach ([true, false] as $capture) {
                StandardErrorCapture::setEnabled($capture);
                $into = Segmenter::fromDictionary(Support::smallDictionary());
                $calls = [
                    'fromDictionary' => static fn () => Segmenter::fromDictionary($path)->close(),
                    'loadDictionary' => static fn () => $into->loadDictionary($path),
                ];
                foreach ($calls as $call => $load) {
                    $what = "$call, capture " . ($capture ? 'on' : 'off');
                    [$e, $stderr] = Support::withStandardErrorRead(static function () use ($load): ?DictionaryException {
                        try {
                            $load();
                            return null;
                        } catch (DictionaryException $e) {
                            return $e;
                        }
                    });
                    self::assertSame($case['report'], $stderr, "$what: the library's report, once");
                    if ($case['report'] === '') {
                        self::assertNull($e, "$what: loads");
                        continue;
                    }
                    self::assertInstanceOf(DictionaryException::class, $e, $what);
                    self::assertSame($case['reason'], $e->getReason(), "$what: " . $e->getMessage());
                    self::assertSame($case['line'], $e->getBadLine(), "$what: " . $e->getMessage());
                    if (StandardErrorCapture::isAvailable()) {
                        self::assertSame($case['report'], $e->getReport(), $what);
                    }
                    if ($case['line'] !== null) {
                        self::assertStringContainsString("(line {$case['line']}: ", $e->getMessage(), $what);
                        self::assertStringContainsString(self::problemOf($case['report']), $e->getMessage(), $what);
                    }
                }
                if ($case['report'] !== '') {
                    self::assertSame(['我', '来到', '北京', '清华大学'], $into->cut('我来到北京清华大学', false), 'a failed load changes nothing');
                }
            }
        } finally {
            restore_error_handler();
        }
    }
}
