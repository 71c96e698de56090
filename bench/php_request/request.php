<?php

// One request of the PHP request-cost benchmark, served by PHP-FPM or run
// by the CLI: create a segmenter with the default dictionary, cut the text,
// free it (kind "morvik"); the same with intl's word BreakIterator (kind
// "intl"); nothing (kind "empty", the server's own cost); or create, cut,
// hold the mapping for a moment and report how much of it is resident
// (kind "hold").
//
// Its settings come from the FastCGI parameters or, in the CLI, from the
// environment: MORVIK_BENCH_KIND, MORVIK_BENCH_TEXT (a UTF-8 file),
// MORVIK_BENCH_PACKAGE (the package, for classes that were not preloaded),
// MORVIK_BENCH_LOOPS (CLI only: requests made in this one process),
// MORVIK_BENCH_HOLD_US (how long "hold" keeps the dictionary mapped).
// It prints a line per request: the kind, the microseconds of the work
// itself and the number of words.

declare(strict_types=1);

function setting(string $name, string $default = ''): string
{
    $value = $_SERVER[$name] ?? getenv($name);
    return is_string($value) && $value !== '' ? $value : $default;
}

$package = setting('MORVIK_BENCH_PACKAGE');
if ($package !== '' && !class_exists(Morvik\Segmenter::class, false)) {
    spl_autoload_register(static function (string $class) use ($package): void {
        if (str_starts_with($class, 'Morvik\\')) {
            require $package . '/src/' . str_replace('\\', '/', substr($class, 7)) . '.php';
        }
    });
}

/** @return list<string> */
function morvik_words(string $text): array
{
    $segmenter = Morvik\Segmenter::withDefaultDictionary();
    try {
        return $segmenter->cut($text);
    } finally {
        $segmenter->close();
    }
}

/** @return list<string> */
function intl_words(string $text): array
{
    $iterator = IntlBreakIterator::createWordInstance('zh');
    $iterator->setText($text);
    $words = [];
    foreach ($iterator->getPartsIterator() as $word) {
        $words[] = $word;
    }
    return $words;
}

/**
 * The resident kB of this process's mappings of the dictionary and the
 * library, while a segmenter holds the dictionary mapped. (Whether pages
 * are shared is checked from outside, by comparing page frames: the smaps
 * figures of shared and proportional size are estimates for the large
 * folios a file may be mapped with, and they vary from run to run.)
 *
 * @return array<string, mixed>
 */
function resident_mappings(string $text): array
{
    $segmenter = Morvik\Segmenter::withDefaultDictionary();
    try {
        $segmenter->cut($text);
        usleep((int) setting('MORVIK_BENCH_HOLD_US', '1000000'));
        $report = ['dictionary' => Morvik\Segmenter::defaultDictionaryPath()];
        $current = null;
        foreach (file('/proc/self/smaps', FILE_IGNORE_NEW_LINES) ?: [] as $line) {
            if (preg_match('/^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s+(\S.*)?$/', $line, $m) === 1) {
                $path = $m[1] ?? '';
                $current = str_ends_with($path, '.mvk') ? 'dict.mvk'
                    : (str_contains($path, 'morvik_php') ? 'library' : null);
                continue;
            }
            if ($current !== null && preg_match('/^(Rss):\s+(\d+) kB/', $line, $m) === 1) {
                $report[$current][$m[1]] = ($report[$current][$m[1]] ?? 0) + (int) $m[2];
            }
        }
        $report['pid'] = getmypid();
        return $report;
    } finally {
        $segmenter->close();
    }
}

$text = (string) file_get_contents(setting('MORVIK_BENCH_TEXT'));
$kind = setting('MORVIK_BENCH_KIND', 'morvik');
if ($kind === 'hold') {
    echo json_encode(resident_mappings($text)), "\n";
    return;
}
// Several kinds, comma-separated, take turns: the CLI loop interleaves them.
$works = [];
foreach (explode(',', $kind) as $name) {
    $works[$name] = match ($name) {
        'morvik' => morvik_words(...),
        'intl' => intl_words(...),
        'empty' => static fn (string $text): array => [],
    };
}
$loops = PHP_SAPI === 'cli' ? max(1, (int) setting('MORVIK_BENCH_LOOPS', '1')) : 1;
for ($i = 0; $i < $loops; ++$i) {
    foreach ($works as $name => $work) {
        $start = hrtime(true);
        $words = $work($text);
        printf("%s %.1f %d\n", $name, (hrtime(true) - $start) / 1e3, count($words));
    }
}
