<?php

declare(strict_types=1);

namespace Morvik\Tests;

use PHPUnit\Framework\TestCase;

/**
 * A time limit that passes inside a library call ends the request with a
 * fatal error, which skips destructors and finally blocks. Whatever the
 * call returned must still be freed at shutdown, and standard error must be
 * given back when the call ran under its capture.
 *
 * The limit is made to pass inside the call: the call is timed once, in CPU
 * time (what max_execution_time counts on Linux), then the script spends the
 * limit's CPU time but half of that before making it again.
 */
final class TimeLimitTest extends TestCase
{
    private const PRELUDE = <<<'PHP'
        use Morvik\NativeRegistry;
        use Morvik\Segmenter;

        function cpu(): float
        {
            $usage = getrusage();
            return $usage['ru_utime.tv_sec'] + $usage['ru_stime.tv_sec']
                + ($usage['ru_utime.tv_usec'] + $usage['ru_stime.tv_usec']) / 1e6;
        }

        /** Sets a limit of a second and spends it, but for $spare seconds. */
        function spendTheLimitBut(float $spare): void
        {
            set_time_limit(1);
            $until = cpu() + 1.0 - $spare;
            while (cpu() < $until) {
            }
        }

        $ffi = Morvik\Library::load()->ffi();
        PHP;

    /** The native call a method makes on $handle, then frees: [method, native call]. */
    private const CALLS = [
        'cut' => ['cut($text)', 'morvik_words_free($ffi->morvik_cut($handle, $text, strlen($text), true))'],
        'cutAll' => ['cutAll($text)', 'morvik_words_free($ffi->morvik_cut_all($handle, $text, strlen($text)))'],
        'cutForSearch' => ['cutForSearch($text)', 'morvik_words_free($ffi->morvik_cut_for_search($handle, $text, strlen($text), true))'],
        'tokenize' => ['tokenize($text)', 'morvik_tokens_free($ffi->morvik_tokenize($handle, $text, strlen($text), 0, true))'],
        'tag' => ['tag($text)', 'morvik_tags_free($ffi->morvik_tag($handle, $text, strlen($text), true))'],
        'extractKeywords' => ['extractKeywords($text)', 'morvik_words_free($ffi->morvik_tfidf_extract($ffi->morvik_tfidf_new($handle), $text, strlen($text), 20, null, 0))'],
        'extractKeywordsTextRank' => ['extractKeywordsTextRank($text)', 'morvik_words_free($ffi->morvik_textrank_extract($handle, $text, strlen($text), 20, null, 0))'],
    ];

    /** @return array<string, array{string, string}> */
    public static function methods(): array
    {
        return self::CALLS;
    }

    /** @dataProvider methods */
    public function testAListReturnedAsTheLimitPassesIsHeldWhenTheRequestEnds(string $method, string $native): void
    {
        $code = self::PRELUDE . <<<PHP

            // Runs before the package's shutdown function, which frees what is held.
            register_shutdown_function(static fn () => print(NativeRegistry::\$heldList === null ? "lost\\n" : "held\\n"));
            \$segmenter = Segmenter::fromDictionary({$this->dictionary()});
            \$handle = \$ffi->morvik_with_dict({$this->dictionary()});
            \$text = str_repeat('我来到北京清华大学，在那里研究生命的起源。He said: 1996 年 internet 来了。', 50000);
            \$start = cpu();
            \$ffi->$native;
            \$took = cpu() - \$start;
            \$ffi->morvik_free(\$handle);
            spendTheLimitBut(\$took / SPARE_DIVISOR);
            \$segmenter->$method;
            echo "not reached\\n";
            PHP;
        $run = self::runUntilTheLimitPassesInside($code, ['-d', 'display_errors=stderr', '-d', 'memory_limit=-1']);
        self::assertStringContainsString('Maximum execution time of 1 second exceeded', $run['stderr']);
        self::assertSame("held\n", $run['stdout'], $run['stderr']);
        self::assertSame(255, $run['status'], $run['stderr']);
    }

    /**
     * Runs $code, whose call starts with a second's limit all but spent:
     * what is left is the call's own time divided by SPARE_DIVISOR. On a
     * busy machine the call can still finish first (the timer counts in
     * ticks, and a call's time varies); such a run shows nothing, so it is
     * run again with less left, a few times.
     *
     * @param list<string> $options
     * @return array{status: int, stdout: string, stderr: string}
     */
    private static function runUntilTheLimitPassesInside(string $code, array $options): array
    {
        foreach ([2, 4, 8, 16, 32] as $divisor) {
            $run = Support::runPhp("const SPARE_DIVISOR = $divisor;\n" . $code, $options);
            if (!str_contains($run['stdout'], "not reached\n")) {
                break;
            }
        }
        return $run;
    }

    /** A dictionary load, and the same load timed on its own: [load, native call]. */
    private const LOADS = [
        'fromDictionary' => ['Segmenter::fromDictionary($slow)', '$ffi->morvik_free($ffi->morvik_with_dict($slow))'],
        'loadDictionary' => ['$segmenter->loadDictionary($slow)', '$ffi->morvik_load_dict($scratch, $slow)'],
    ];

    /** @return array<string, array{string, string}> */
    public static function loads(): array
    {
        return self::LOADS;
    }

    /**
     * The load runs with standard error captured; after the fatal error it
     * must point where it did before, with no descriptor left open, and
     * what was written meanwhile (the fatal error's message) must reach it.
     * A segmenter the load made must be held, to be freed.
     *
     * @dataProvider loads
     */
    public function testALoadAsTheLimitPassesGivesBackStandardError(string $load, string $native): void
    {
        if (!is_dir('/proc/self/fd')) {
            self::markTestSkipped('no /proc/self/fd to see the descriptors in');
        }
        $code = self::PRELUDE . <<<PHP

            /** @return array<string, string> where each descriptor points */
            function descriptors(): array
            {
                \$targets = [];
                foreach (array_diff(scandir('/proc/self/fd'), ['.', '..']) as \$fd) {
                    \$targets[\$fd] = (string) @readlink("/proc/self/fd/\$fd");
                }
                return \$targets;
            }

            register_shutdown_function(static fn () => print('live: ' . NativeRegistry::liveCount() . "\\n"));
            \$slow = {$this->dictionary()};
            // Sets up the capture before the descriptors are looked at.
            \$segmenter = Segmenter::fromDictionary(\$slow);
            \$before = descriptors();
            register_shutdown_function(static function () use (\$before): void {
                \$now = descriptors();
                echo 'standard error: ', \$now[2] === \$before[2] ? 'as before' : \$now[2], "\\n";
                echo 'new descriptors: ', implode(' ', array_diff_assoc(\$now, \$before)), "\\n";
                fwrite(STDERR, "after the fatal error\\n");
            });
            \$scratch = \$ffi->morvik_with_dict(\$slow);
            \$start = cpu();
            $native;
            \$took = cpu() - \$start;
            \$ffi->morvik_free(\$scratch);
            spendTheLimitBut(\$took / SPARE_DIVISOR);
            $load;
            echo "not reached\\n";
            PHP;
        $run = self::runUntilTheLimitPassesInside($code, ['-d', 'display_errors=stderr']);
        self::assertMatchesRegularExpression('/Maximum execution time of 1 second exceeded.*after the fatal error\n$/s', $run['stderr']);
        $live = str_starts_with($load, 'Segmenter::') ? 2 : 1;
        self::assertSame("live: $live\nstandard error: as before\nnew descriptors: \n", $run['stdout'], $run['stderr']);
        self::assertSame(255, $run['status'], $run['stderr']);
    }

    /**
     * A call refused for its arguments leaves the signal as it found it: a
     * signal left blocked would hold the limit back until some later call
     * of the package, or for the rest of the request. Read from the mask of
     * blocked signals, which /proc shows.
     */
    public function testARefusedCallLeavesTheSignalUnblocked(): void
    {
        if (!is_readable('/proc/self/status')) {
            self::markTestSkipped('the mask of blocked signals is read from /proc');
        }
        $run = Support::runPhp(<<<'PHP'
            function profBlocked(): int
            {
                preg_match('/^SigBlk:\s+([0-9a-f]+)/m', (string) file_get_contents('/proc/self/status'), $m);
                return (hexdec($m[1]) >> (27 - 1)) & 1; // SIGPROF
            }
            set_time_limit(30);
            $segmenter = Morvik\Segmenter::empty();
            if (!Morvik\TimerSignal::isAvailable()) {
                echo "unavailable\n";
                return;
            }
            foreach (['extractKeywords', 'extractKeywordsTextRank'] as $method) {
                try {
                    $segmenter->$method('北京', -1);
                } catch (InvalidArgumentException) {
                }
                echo $method, ': ', profBlocked(), "\n";
            }
            PHP);
        self::assertSame(0, $run['status'], $run['stderr']);
        if (trim($run['stdout']) === 'unavailable') {
            self::markTestSkipped('the signal cannot be held back here');
        }
        self::assertSame("extractKeywords: 0\nextractKeywordsTextRank: 0\n", $run['stdout']);
    }

    private function dictionary(): string
    {
        // The text dictionary of the source tree: parsed, so slow to load.
        return var_export(dirname(__DIR__, 2) . '/data/dict.txt', true);
    }
}
