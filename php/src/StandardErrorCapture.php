<?php

declare(strict_types=1);

namespace Morvik;

use FFI;

/**
 * Reads what a library call writes on standard error, and writes it there
 * again afterwards, so that the library's failure report can go into an
 * exception without being lost.
 *
 * It points file descriptor 2 at a temporary file for the call (dup, dup2
 * and mkstemp of the C library, through FFI). It is only available on
 * POSIX systems where FFI::cdef may be called (the CLI, ffi.enable=true) or
 * where preload.php declared the scope "MORVIK_STDERR". Descriptor 2 is
 * shared by the whole process: in a threaded (ZTS) server, output of other
 * threads during a dictionary load would be captured too, so turn it off
 * there with setEnabled(false).
 */
final class StandardErrorCapture
{
    public const SCOPE = 'MORVIK_STDERR';

    public const DECLARATIONS = <<<'C'
        int dup(int fd);
        int dup2(int fd, int fd2);
        int close(int fd);
        int mkstemp(char *template);
        C;

    private const STDERR_FD = 2;

    private static bool $enabled = true;
    private static FFI|false|null $libc = null;

    /** Turns capturing on or off for the whole process (on by default). */
    public static function setEnabled(bool $enabled): void
    {
        self::$enabled = $enabled;
    }

    public static function isAvailable(): bool
    {
        return self::$enabled && self::libc() !== null;
    }

    /**
     * Runs $call with standard error captured.
     *
     * @template T
     * @param callable(): T $call
     * @return array{0: T, 1: ?string} the result and what was written on
     *     standard error, or null in place of it when capturing is not available
     */
    public static function run(callable $call): array
    {
        $libc = self::$enabled ? self::libc() : null;
        if ($libc === null) {
            return [$call(), null];
        }
        $template = rtrim(sys_get_temp_dir(), '/') . '/morvik-stderr-XXXXXX';
        $buffer = $libc->new('char[' . (strlen($template) + 1) . ']');
        FFI::memcpy($buffer, $template, strlen($template));
        $file = $libc->mkstemp($buffer);
        if ($file < 0) {
            return [$call(), null];
        }
        $path = FFI::string($buffer);
        $saved = $libc->dup(self::STDERR_FD);
        if ($saved < 0 || $libc->dup2($file, self::STDERR_FD) < 0) {
            if ($saved >= 0) {
                $libc->close($saved);
            }
            $libc->close($file);
            @unlink($path);
            return [$call(), null];
        }
        try {
            $result = $call();
        } finally {
            $libc->dup2($saved, self::STDERR_FD);
            $libc->close($saved);
            $libc->close($file);
            $report = @file_get_contents($path);
            @unlink($path);
            if (is_string($report) && $report !== '') {
                self::writeToStandardError($report);
            }
        }
        return [$result, is_string($report) ? $report : null];
    }

    private static function writeToStandardError(string $text): void
    {
        $stream = @fopen('php://stderr', 'wb');
        if ($stream !== false) {
            fwrite($stream, $text);
            fclose($stream);
        }
    }

    private static function libc(): ?FFI
    {
        if (self::$libc === null) {
            self::$libc = self::bind() ?? false;
        }
        return self::$libc === false ? null : self::$libc;
    }

    private static function bind(): ?FFI
    {
        if (PHP_OS_FAMILY === 'Windows' || !extension_loaded('ffi')) {
            return null;
        }
        try {
            return FFI::scope(self::SCOPE);
        } catch (\Throwable) {
        }
        try {
            // No library named: the symbols come from the process, which
            // has the C library loaded.
            return FFI::cdef(self::DECLARATIONS);
        } catch (\Throwable) {
            return null;
        }
    }
}
