<?php

declare(strict_types=1);

namespace Morvik\Tests;

use PHPUnit\Framework\TestCase;

/**
 * The capture of the library's reports on descriptor 2, in processes of its
 * own: it leaves no file behind, even when the process dies inside the
 * captured call, and a process started without descriptor 2 never gets the
 * reports into a file it opens.
 */
final class StandardErrorCaptureTest extends TestCase
{
    /** A fresh, empty directory for TMPDIR, removed afterwards. */
    private static function emptyDirectory(): string
    {
        $directory = sys_get_temp_dir() . '/morvik-capture-' . bin2hex(random_bytes(6));
        mkdir($directory);
        register_shutdown_function(static function () use ($directory): void {
            foreach (glob($directory . '/*') ?: [] as $file) {
                @unlink($file);
            }
            @rmdir($directory);
        });
        return $directory;
    }

    /** @return iterable<string, array{string, int}> code run inside a captured call, the exit status */
    public static function endsOfACapturedCall(): iterable
    {
        yield 'a report' => ['Morvik\Segmenter::empty()->loadDictionary(' . var_export(Support::temporaryFile("北京 x\n"), true) . ');', 255];
        // proc_close gives the number of the signal that ended the process.
        yield 'an abort, as the library ends on a fatal error' => ["FFI::cdef('void abort(void);')->abort();", 6];
        yield 'exit, which skips finally blocks' => ['exit(3);', 3];
    }

    /** @dataProvider endsOfACapturedCall */
    public function testNoFileIsLeftBehind(string $call, int $status): void
    {
        $directory = self::emptyDirectory();
        $code = 'Morvik\StandardErrorCapture::run(static function () { ' . $call . ' });';
        $run = Support::runPhp($code, [], ['TMPDIR' => $directory]);
        self::assertSame($status, $run['status'], $run['stderr']);
        self::assertSame([], glob($directory . '/*'), 'files left in TMPDIR');
    }

    public function testWithoutDescriptorTwoReportsReachNoFileOfTheScript(): void
    {
        $bad = var_export(Support::temporaryFile("北京 x\n"), true);
        $log = Support::temporaryFile('');
        $code = <<<PHP
            use Morvik\Segmenter;
            \$reports = [];
            try {
                Segmenter::fromDictionary($bad);
            } catch (Morvik\DictionaryException \$e) {
                \$reports[] = \$e->getReport() === null ? 'no report' : 'report';
            }
            // Would get descriptor 2 if it were still free.
            \$log = fopen('$log', 'wb');
            try {
                Segmenter::empty()->loadDictionary($bad);
            } catch (Morvik\DictionaryException \$e) {
                \$reports[] = \$e->getReason();
            }
            fclose(\$log);
            echo implode(' ', \$reports), "\\n";
            PHP;
        $script = Support::phpScript($code);
        $run = Support::run(['sh', '-c', 'exec "$0" "$1" 2>&-', PHP_BINARY, $script]);
        self::assertSame("no report content\n", $run['stdout']);
        self::assertSame(0, $run['status']);
        self::assertSame('', file_get_contents($log), 'the library reported into the script\'s file');
    }
}
