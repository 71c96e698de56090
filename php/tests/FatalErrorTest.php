<?php

declare(strict_types=1);

namespace Morvik\Tests;

use PHPUnit\Framework\TestCase;

/**
 * A fatal error inside a call (memory_limit reached while a list is turned
 * into PHP strings) skips destructors and finally blocks; the package's
 * shutdown function must still free the segmenter, its extractor and the
 * list, once, and leave the segmenter closed for code that runs later.
 */
final class FatalErrorTest extends TestCase
{
    private const SCRIPT = <<<'PHP'
        use Morvik\Segmenter;

        $segmenter = Segmenter::fromDictionary(%s);
        $segmenter->extractKeywords('北京清华大学');
        $other = Segmenter::empty();
        // Registered after the package's own shutdown function, so it runs
        // after it.
        register_shutdown_function(static function () use ($segmenter): void {
            echo 'live: ', Morvik\NativeRegistry::liveCount(), "\n";
            try {
                $segmenter->cut('北京');
                echo "still open\n";
            } catch (LogicException) {
                echo "closed\n";
            }
        });
        $segmenter->cutAll(str_repeat('北京 ', 400000));
        echo "not reached\n";
        PHP;

    public function testShutdownFreesEverythingOnceAfterAFatalError(): void
    {
        $valgrind = trim((string) shell_exec('command -v valgrind 2>/dev/null'));
        $prefix = $valgrind === ''
            ? []
            : [$valgrind, '--leak-check=full', '--errors-for-leak-kinds=definite,indirect,possible', '--error-exitcode=99', '-q'];
        $code = sprintf(self::SCRIPT, var_export(Support::smallDictionary(), true));
        $run = Support::runPhp($code, ['-d', 'memory_limit=24M', '-d', 'display_errors=stderr'], [], $prefix);
        self::assertStringContainsString('Allowed memory size', $run['stderr']);
        self::assertSame("live: 0\nclosed\n", $run['stdout'], $run['stderr']);
        // 255 is PHP's status after a fatal error; Valgrind's 99 would mean
        // a block lost or freed twice.
        self::assertSame(255, $run['status'], $run['stderr']);
    }
}
