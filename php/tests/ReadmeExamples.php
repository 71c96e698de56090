<?php

declare(strict_types=1);

namespace Morvik\Tests;

use Morvik\Segmenter;

/**
 * The examples of README.md: each ```php block followed (within three
 * lines) by a ```text block, which is what the example prints. They run one
 * per process, after lines that make the default `$segmenter`.
 */
final class ReadmeExamples
{
    private const PATTERN = '/```php\n((?:(?!```).)*)```\n((?:[^`\n]*\n){0,3})```text\n((?:(?!```).)*)```/s';

    private const PRELUDE = <<<'PHP'
        use Morvik\Segmenter;
        $segmenter = Segmenter::withDefaultDictionary();

        PHP;

    public static function path(): string
    {
        return dirname(__DIR__) . '/README.md';
    }

    /** @return list<array{code: string, output: string}> */
    public static function all(): array
    {
        preg_match_all(self::PATTERN, (string) file_get_contents(self::path()), $matches, PREG_SET_ORDER);
        return array_map(static fn (array $m): array => ['code' => $m[1], 'output' => $m[3]], $matches);
    }

    /**
     * Runs an example as a reader would, this package's bootstrap standing
     * in for Composer's autoloader.
     *
     * @return array{status: int, stdout: string, stderr: string}
     */
    public static function run(string $code): array
    {
        $code = preg_replace(['/^<\?php\n/', '/^require .*vendor\/autoload\.php.*\n/m', '/^use Morvik\\\\Segmenter;\n/m'], '', $code);
        return Support::runPhp(self::PRELUDE . $code, [], ['MORVIK_DICT' => Segmenter::defaultDictionaryPath()]);
    }

    /** README.md with every example's output block replaced by what it prints now. */
    public static function refreshed(): string
    {
        return (string) preg_replace_callback(self::PATTERN, static function (array $m): string {
            $run = self::run($m[1]);
            if ($run['status'] !== 0) {
                throw new \RuntimeException("an example failed:\n" . $m[1] . $run['stderr']);
            }
            return "```php\n{$m[1]}```\n{$m[2]}```text\n{$run['stdout']}```";
        }, (string) file_get_contents(self::path()));
    }
}
