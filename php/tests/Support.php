<?php

declare(strict_types=1);

namespace Morvik\Tests;

use Morvik\Library;
use Morvik\Segmenter;

/** Fixtures and helpers shared by the tests. */
final class Support
{
    private static ?Segmenter $standard = null;

    /** A segmenter with the default dictionary, loaded once; tests must not change it. */
    public static function standard(): Segmenter
    {
        return self::$standard ??= Segmenter::withDefaultDictionary();
    }

    /** A small dictionary with tags: 北京 ns, 清华大学 nt, 研究生 n and a few more. */
    public static function smallDictionary(): string
    {
        return __DIR__ . '/fixtures/small_dict.txt';
    }

    /**
     * A dictionary of $count made-up two-character words with frequencies
     * and tags, the same every time: big enough that a segmenter made from
     * it weighs hundreds of kilobytes.
     */
    public static function generatedDictionary(int $count = 3000): string
    {
        static $files = [];
        if (!isset($files[$count])) {
            $han = static fn (int $i): string => self::utf8(0x4E00 + $i % 20000);
            $lines = '';
            for ($i = 0; $i < $count; ++$i) {
                $lines .= $han($i * 7) . $han($i * 13 + 5) . ' ' . (10 + $i % 90) . " n\n";
            }
            $files[$count] = self::temporaryFile($lines);
        }
        return $files[$count];
    }

    /** The UTF-8 bytes of a code point of the Basic Multilingual Plane. */
    private static function utf8(int $codePoint): string
    {
        return chr(0xE0 | $codePoint >> 12) . chr(0x80 | ($codePoint >> 6) & 0x3F) . chr(0x80 | $codePoint & 0x3F);
    }

    /**
     * A copy of the library in a new directory, as installed: with the
     * compiled dictionary beside it when $withDictionary. Skips $test when
     * the build made no compiled dictionary.
     */
    public static function installedLibrary(\PHPUnit\Framework\TestCase $test, bool $withDictionary = true): string
    {
        $built = Library::locate();
        $compiled = dirname($built) . '/dict.mvk';
        if (!is_file($compiled)) {
            $test->markTestSkipped("no compiled dictionary beside $built");
        }
        $install = sys_get_temp_dir() . '/morvik-install-' . bin2hex(random_bytes(6));
        mkdir($install);
        register_shutdown_function(static fn () => exec('rm -rf ' . escapeshellarg($install)));
        $library = $install . '/' . basename($built);
        copy($built, $library);
        if ($withDictionary && !@link($compiled, "$install/dict.mvk")) {
            copy($compiled, "$install/dict.mvk");
        }
        return $library;
    }

    /** A file with $contents, removed when the process ends. */
    public static function temporaryFile(string $contents, string $suffix = '.txt'): string
    {
        $path = tempnam(sys_get_temp_dir(), 'morvik-test-') ?: throw new \RuntimeException('tempnam failed');
        rename($path, $path .= $suffix);
        file_put_contents($path, $contents);
        register_shutdown_function(static fn () => @unlink($path));
        return $path;
    }

    /**
     * Runs PHP code in a new process, with the library the tests use.
     *
     * @param list<string> $phpOptions e.g. ['-d', 'ffi.enable=preload']
     * @param array<string, string> $environment added to this process's
     * @param list<string> $prefix a command that runs PHP, e.g. runuser
     * @return array{status: int, stdout: string, stderr: string}
     */
    public static function runPhp(string $code, array $phpOptions = [], array $environment = [], array $prefix = []): array
    {
        $script = self::phpScript($code);
        return self::run(array_merge($prefix, [PHP_BINARY], $phpOptions, [$script]), $environment);
    }

    /** A PHP file that loads the package the way the tests do, then runs $code; readable by all. */
    public static function phpScript(string $code): string
    {
        $script = self::temporaryFile("<?php\nrequire " . var_export(__DIR__ . '/bootstrap.php', true) . ";\n" . $code, '.php');
        chmod($script, 0644);
        return $script;
    }

    /**
     * @param list<string> $command
     * @param array<string, string> $environment added to this process's
     * @return array{status: int, stdout: string, stderr: string}
     */
    public static function run(array $command, array $environment = []): array
    {
        $environment += [Library::ENVIRONMENT_VARIABLE => Library::locate()] + getenv();
        $process = proc_open($command, [1 => ['pipe', 'w'], 2 => ['pipe', 'w']], $pipes, null, $environment);
        if (!is_resource($process)) {
            throw new \RuntimeException('cannot start ' . $command[0]);
        }
        $stdout = stream_get_contents($pipes[1]);
        $stderr = stream_get_contents($pipes[2]);
        fclose($pipes[1]);
        fclose($pipes[2]);
        return ['status' => proc_close($process), 'stdout' => (string) $stdout, 'stderr' => (string) $stderr];
    }

    /** The resident set size of this process in bytes, or null where /proc is missing. */
    public static function residentBytes(): ?int
    {
        $status = @file_get_contents('/proc/self/status');
        if ($status === false || preg_match('/^VmRSS:\s+(\d+) kB/m', $status, $m) !== 1) {
            return null;
        }
        return (int) $m[1] * 1024;
    }

    /**
     * Runs $call with file descriptor 2 pointed at a file, so that the
     * library's expected failure reports neither clutter the test output nor
     * go unchecked.
     *
     * @template T
     * @param callable(): T $call
     * @return array{0: T, 1: string} the result and what was written on standard error
     */
    public static function withStandardErrorRead(callable $call): array
    {
        static $libc = null;
        $libc ??= \FFI::cdef('int dup(int fd); int dup2(int fd, int fd2); int close(int fd); int mkstemp(char *template);');
        $template = sys_get_temp_dir() . '/morvik-test-stderr-XXXXXX';
        $buffer = $libc->new('char[' . (strlen($template) + 1) . ']');
        \FFI::memcpy($buffer, $template, strlen($template));
        $file = $libc->mkstemp($buffer);
        if ($file < 0) {
            throw new \RuntimeException('mkstemp failed');
        }
        $path = \FFI::string($buffer);
        $saved = $libc->dup(2);
        $libc->dup2($file, 2);
        try {
            $result = $call();
        } finally {
            $libc->dup2($saved, 2);
            $libc->close($saved);
            $libc->close($file);
            $written = (string) file_get_contents($path);
            unlink($path);
        }
        return [$result, $written];
    }

    /** The number of characters (code points) of a UTF-8 string. */
    public static function characters(string $utf8): int
    {
        return (int) preg_match_all('/./su', $utf8);
    }
}
