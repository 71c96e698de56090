<?php

// What the PHP layer costs on top of the C call, per call of Segmenter::cut,
// for a short sentence and for a page of text:
//
//   C loop            morvik_cut + morvik_words_free in C (cut_loop.c, built
//                     here with cc when a compiler and interface/morvik.h are
//                     at hand)
//   FFI call          the same two calls made from PHP through FFI, the
//                     result left unread
//   FFI call + copy   the same, with the words copied into a PHP array
//                     (what any FFI binding has to do)
//   Segmenter::cut    the package's method
//   with a limit      the same under a time limit (set_time_limit), where the
//                     package holds the limit's signal back around each
//                     library call
//
//   php bench/cut_overhead.php [SECONDS_PER_TEXT]    (default 1)
//
// Each figure is the best of ten rounds, the four taking turns.
//
// The library: MORVIK_LIBRARY or the package's search order. The
// dictionary: MORVIK_DICT or the default one. The page: the first lines of
// MORVIK_BENCH_TEXT, else of the PKU test sentences next to the repository
// (shared/data/eval/pku_test.utf8), else a repeated paragraph.

declare(strict_types=1);

require __DIR__ . '/../tests/bootstrap.php';

use Morvik\Library;
use Morvik\Segmenter;

const SHORT_SENTENCE = '我来到北京清华大学';
const PAGE_CHARACTERS = 1800;

$seconds = (float) ($argv[1] ?? 1.0);

function page(): array
{
    $candidates = array_filter([
        getenv('MORVIK_BENCH_TEXT') ?: null,
        dirname(__DIR__, 3) . '/shared/data/eval/pku_test.utf8',
    ]);
    foreach ($candidates as $file) {
        $handle = @fopen($file, 'rb');
        if ($handle === false) {
            continue;
        }
        $page = '';
        while (preg_match_all('/./su', $page) < PAGE_CHARACTERS && ($line = fgets($handle)) !== false) {
            $page .= rtrim($line, "\r\n");
        }
        fclose($handle);
        if ($page !== '') {
            return [$page, basename($file)];
        }
    }
    $paragraph = '我来到北京清华大学，在那里研究生命的起源。他来到了网易杭研大厦，和同事们讨论自然语言处理。';
    return [str_repeat($paragraph, intdiv(PAGE_CHARACTERS, preg_match_all('/./su', $paragraph)) + 1), 'repeated paragraph'];
}

/**
 * Best nanoseconds per call of each variant. A variant runs a batch of calls
 * and says how many nanoseconds it took. The variants take turns, ten rounds
 * of a batch each, so that a busy moment of the machine falls on all of them
 * rather than on one.
 *
 * @param array<string, callable(int): float> $variants
 * @return array<string, float>
 */
function measure(array $variants, float $seconds): array
{
    $batches = [];
    foreach ($variants as $name => $batch) {
        $calls = 1;
        while ($batch($calls) / 1e9 < $seconds / (10 * count($variants))) {
            $calls *= 2;
        }
        $batches[$name] = $calls;
    }
    $best = array_fill_keys(array_keys($variants), INF);
    for ($round = 0; $round < 10; ++$round) {
        foreach ($variants as $name => $batch) {
            $best[$name] = min($best[$name], $batch($batches[$name]) / $batches[$name]);
        }
    }
    return $best;
}

/** A batch runner for a PHP call. */
function batch(callable $call): callable
{
    return static function (int $calls) use ($call): float {
        $start = hrtime(true);
        for ($i = 0; $i < $calls; ++$i) {
            $call();
        }
        return (float) (hrtime(true) - $start);
    };
}

/**
 * A batch runner for the C loop, built from cut_loop.c, or null when it
 * cannot be built here. The process and its files go when the script ends.
 */
function cLoop(string $library, string $dictionary, string $text): ?callable
{
    $header = dirname(__DIR__, 2) . '/interface';
    $compiler = trim((string) shell_exec('command -v cc || command -v gcc'));
    if (PHP_OS_FAMILY === 'Windows' || !is_file("$header/morvik.h") || $compiler === '' || !is_file($library)) {
        return null;
    }
    $binary = sys_get_temp_dir() . '/morvik-cut-loop-' . getmypid() . '-' . bin2hex(random_bytes(4));
    $build = sprintf(
        '%s -O2 -std=c99 -I %s %s %s -Wl,-rpath,%s -o %s 2>&1',
        escapeshellarg($compiler),
        escapeshellarg($header),
        escapeshellarg(__DIR__ . '/cut_loop.c'),
        escapeshellarg($library),
        escapeshellarg(dirname($library)),
        escapeshellarg($binary),
    );
    exec($build, $output, $status);
    if ($status !== 0) {
        fwrite(STDERR, "cut_loop.c did not build:\n" . implode("\n", $output) . "\n");
        return null;
    }
    file_put_contents("$binary.txt", $text);
    $process = proc_open([$binary, $dictionary, "$binary.txt"], [0 => ['pipe', 'r'], 1 => ['pipe', 'w']], $pipes);
    register_shutdown_function(static function () use ($process, $pipes, $binary): void {
        fclose($pipes[0]);
        fclose($pipes[1]);
        proc_close($process);
        @unlink($binary);
        @unlink("$binary.txt");
    });
    return static function (int $calls) use ($pipes): float {
        fwrite($pipes[0], "$calls\n");
        return (float) fgets($pipes[1]);
    };
}

$library = Library::load();
$ffi = $library->ffi();
$dictionary = Segmenter::defaultDictionaryPath();
$segmenter = Segmenter::fromDictionary($dictionary);
$handle = $ffi->morvik_with_dict($dictionary);
[$page, $pageOrigin] = page();

printf("PHP %s, library %s, dictionary %s\n", PHP_VERSION, $library->origin(), $dictionary);
printf("%-16s %10s %10s %10s %14s %10s %9s %12s\n", 'text', 'C loop', 'FFI call', '+ copy', 'Segmenter::cut', 'PHP layer', 'per word', 'with a limit');
$texts = [
    sprintf('sentence (%d B)', strlen(SHORT_SENTENCE)) => SHORT_SENTENCE,
    sprintf('page (%d B)', strlen($page)) => $page,
];
foreach ($texts as $label => $text) {
    $length = strlen($text);
    $variants = [
        'ffi' => batch(static function () use ($ffi, $handle, $text, $length): void {
            $ffi->morvik_words_free($ffi->morvik_cut($handle, $text, $length, true));
        }),
        'copy' => batch(static function () use ($ffi, $handle, $text, $length): void {
            $list = $ffi->morvik_cut($handle, $text, $length, true);
            $words = [];
            $items = $list->words;
            for ($i = 0, $n = $list->len; $i < $n; ++$i) {
                $item = $items[$i];
                $words[] = FFI::string($item->data, $item->len);
            }
            $ffi->morvik_words_free($list);
        }),
        'cut' => batch(static function () use ($segmenter, $text): void {
            $segmenter->cut($text);
        }),
        'limit' => static function (int $calls) use ($segmenter, $text): float {
            set_time_limit(86400);
            try {
                return batch(static function () use ($segmenter, $text): void {
                    $segmenter->cut($text);
                })($calls);
            } finally {
                set_time_limit(0);
            }
        },
    ];
    $c = cLoop($library->origin(), $dictionary, $text);
    if ($c !== null) {
        $variants = ['c' => $c] + $variants;
    }
    $figures = measure($variants, $seconds) + ['c' => null];
    $words = count($segmenter->cut($text));
    $format = static fn (?float $ns): string => $ns === null ? 'n/a' : sprintf('%.2f us', $ns / 1000);
    $floor = $figures['c'] ?? $figures['ffi'];
    printf(
        "%-16s %10s %10s %10s %14s %10s %6.0f ns %12s  (%d words)\n",
        $label,
        $format($figures['c']),
        $format($figures['ffi']),
        $format($figures['copy']),
        $format($figures['cut']),
        $format($figures['cut'] - $floor),
        ($figures['cut'] - $floor) / max(1, $words),
        $format($figures['limit']),
        $words,
    );
}
printf(
    "PHP layer = Segmenter::cut - %s; page text: %s; best of 10 rounds taken in turns, about %.1f s per text\n",
    $figures['c'] === null ? 'FFI call (no C figure)' : 'C loop',
    $pageOrigin,
    $seconds,
);
$ffi->morvik_free($handle);
