<?php

// One request of the time-limit series (bench/php_fpm_time_limit.sh): sets
// a limit of one second, spends most of it in PHP, then makes a library
// call long enough for the limit to pass inside it, so that the request
// ends with a fatal error as the call returns.
//
// Its settings are FastCGI parameters: MORVIK_BENCH_KIND "cut" (cut
// MORVIK_BENCH_TEXT with the default dictionary), "load" (load the text
// dictionary MORVIK_BENCH_DICT) or "pid" (print the worker's pid, nothing
// else); MORVIK_BENCH_SPEND_MS, the CPU time spent before the call;
// MORVIK_BENCH_PACKAGE, the package, for classes that were not preloaded.
// It prints the worker's pid first.

declare(strict_types=1);

function setting(string $name, string $default = ''): string
{
    $value = $_SERVER[$name] ?? getenv($name);
    return is_string($value) && $value !== '' ? $value : $default;
}

/** The CPU time of this process in seconds: what max_execution_time counts on Linux. */
function cpu(): float
{
    $usage = getrusage();
    return $usage['ru_utime.tv_sec'] + $usage['ru_stime.tv_sec']
        + ($usage['ru_utime.tv_usec'] + $usage['ru_stime.tv_usec']) / 1e6;
}

$package = setting('MORVIK_BENCH_PACKAGE');
if ($package !== '' && !class_exists(Morvik\Segmenter::class, false)) {
    spl_autoload_register(static function (string $class) use ($package): void {
        if (str_starts_with($class, 'Morvik\\')) {
            require $package . '/src/' . str_replace('\\', '/', substr($class, 7)) . '.php';
        }
    });
}

echo getmypid(), "\n";
$kind = setting('MORVIK_BENCH_KIND', 'cut');
if ($kind === 'pid') {
    return;
}
$spend = (float) setting('MORVIK_BENCH_SPEND_MS', '980') / 1000;
$call = match ($kind) {
    'cut' => (static function (): Closure {
        $segmenter = Morvik\Segmenter::withDefaultDictionary();
        $text = (string) file_get_contents(setting('MORVIK_BENCH_TEXT'));
        return static fn () => $segmenter->cut($text);
    })(),
    'load' => static fn () => Morvik\Segmenter::fromDictionary(setting('MORVIK_BENCH_DICT')),
};
set_time_limit(1);
$until = cpu() + $spend;
while (cpu() < $until) {
}
$call();
echo "the call ended within the limit\n";
