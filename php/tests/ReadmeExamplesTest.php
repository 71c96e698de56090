<?php

declare(strict_types=1);

namespace Morvik\Tests;

use PHPUnit\Framework\TestCase;

/**
 * The examples of README.md print what the README says they print. When the
 * default dictionary changes, php tools/update_readme_examples.php writes
 * the new outputs in (read them before committing).
 */
final class ReadmeExamplesTest extends TestCase
{
    /** @return iterable<string, array{string, string}> */
    public static function examples(): iterable
    {
        foreach (ReadmeExamples::all() as $i => ['code' => $code, 'output' => $output]) {
            yield sprintf('#%d %s', $i + 1, strtok(trim($code), "\n")) => [$code, $output];
        }
    }

    /** @dataProvider examples */
    public function testExamplePrintsWhatTheReadmeShows(string $code, string $output): void
    {
        $run = ReadmeExamples::run($code);
        self::assertSame(0, $run['status'], $run['stderr']);
        self::assertSame($output, $run['stdout']);
    }

    public function testTheReadmeHasExamples(): void
    {
        self::assertGreaterThanOrEqual(7, count(ReadmeExamples::all()));
    }
}
