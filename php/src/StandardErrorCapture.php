<?php

declare(strict_types=1);

namespace Morvik;

use FFI;

/**
 * Reads what a library call writes on standard error, and writes it there
 * again afterwards, so that the library's failure report can go into an
 * exception without being lost.
 *
 * For the call, file descriptor 2 points at an anonymous file: memfd_create
 * on Linux, elsewhere a temporary file unlinked as soon as it is open, so no
 * file is left behind whatever happens to the process. (If the library
 * aborts the process during the call, its last words go into that file and
 * are lost with it: such a death stays silent.) It works through FFI on
 * POSIX systems where FFI::cdef may be called (the CLI, ffi.enable=true) or
 * where preload.php declared the scope "MORVIK_STDERR" (see scopeHeader()).
 *
 * It is off:
 *  - on Windows (no such functions);
 *  - in a threaded (ZTS) PHP, where descriptor 2 is shared by all threads,
 *    so one thread's capture would take another's output;
 *  - when descriptor 2 is not open for writing (a process started with
 *    2>&-). Then the first use points descriptor 2 at /dev/null, so that no
 *    file opened later takes its number and receives the library's reports.
 */
final class StandardErrorCapture
{
    public const SCOPE = 'MORVIK_STDERR';

    /** The C library functions used, all POSIX. */
    public const DECLARATIONS = <<<'C'
        int dup(int fd);
        int dup2(int fd, int fd2);
        int close(int fd);
        int mkstemp(char *template);
        int unlink(const char *path);
        int fcntl(int fd, int cmd, ...);
        int open(const char *path, int flags, ...);
        long lseek(int fd, long offset, int whence);
        long read(int fd, void *buffer, unsigned long count);
        C;

    /**
     * A header for FFI::load or ffi.preload that declares the scope of the
     * C library functions the package uses: these, and TimerSignal's. No
     * FFI_LIB: the symbols come from the process.
     */
    public static function scopeHeader(): string
    {
        return '#define FFI_SCOPE "' . self::SCOPE . "\"\n" . self::DECLARATIONS . "\n" . TimerSignal::DECLARATIONS . "\n";
    }

    /** Linux only, so declared apart: an unresolved symbol would void the others. */
    private const MEMFD_DECLARATION = 'int memfd_create(const char *name, unsigned int flags);';

    private const STDERR_FD = 2;
    // The same on Linux and macOS.
    private const F_GETFL = 3;
    private const O_ACCMODE = 3;
    private const O_RDONLY = 0;
    private const O_WRONLY = 1;
    private const SEEK_SET = 0;
    private const MFD_CLOEXEC = 1;

    private static bool $enabled = true;
    private static FFI|false|null $libc = null;
    /**
     * While a call runs: the C library, the saved descriptor 2 and the
     * anonymous file. A fatal error skips the call's finally block; the
     * shutdown function then gives standard error back with these.
     *
     * @var array{0: FFI, 1: int, 2: int}|null
     */
    private static ?array $active = null;
    private static bool $shutdownRegistered = false;
    private static FFI|false|null $memfd = null;

    /** Turns capturing on or off for the whole process (on by default). */
    public static function setEnabled(bool $enabled): void
    {
        self::$enabled = $enabled;
    }

    public static function isAvailable(): bool
    {
        return self::usableLibc() !== null;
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
        $libc = self::usableLibc();
        if ($libc === null || !self::redirect($libc)) {
            return [$call(), null];
        }
        try {
            $result = $call();
        } finally {
            $report = self::restore();
        }
        return [$result, $report];
    }

    /**
     * Gives descriptor 2 back and closes the capture's descriptors, when a
     * call's capture is still set up; writes what was captured on standard
     * error again and returns it. The shutdown function: after a fatal
     * error inside the call, what was captured includes PHP's message.
     *
     * @internal
     */
    public static function restore(): ?string
    {
        if (self::$active === null) {
            return null;
        }
        // Held back: a time limit passing between these calls would leave
        // a descriptor open, or lose the report.
        TimerSignal::hold();
        [$libc, $saved, $file] = self::$active;
        $libc->dup2($saved, self::STDERR_FD);
        $libc->close($saved);
        $report = self::readAll($libc, $file);
        $libc->close($file);
        self::$active = null;
        if ($report !== '') {
            self::writeToStandardError($report);
        }
        TimerSignal::release();
        return $report;
    }

    /** Points descriptor 2 at an anonymous file; false, with nothing changed, when it cannot. */
    private static function redirect(FFI $libc): bool
    {
        if (!self::$shutdownRegistered) {
            self::$shutdownRegistered = true;
            register_shutdown_function([self::class, 'restore']);
        }
        // Held back so that no descriptor is made without being recorded.
        TimerSignal::hold();
        $file = self::anonymousFile($libc);
        $saved = $file < 0 ? -1 : $libc->dup(self::STDERR_FD);
        if ($saved >= 0 && $libc->dup2($file, self::STDERR_FD) >= 0) {
            self::$active = [$libc, $saved, $file];
        } else {
            if ($saved >= 0) {
                $libc->close($saved);
            }
            if ($file >= 0) {
                $libc->close($file);
            }
        }
        TimerSignal::release();
        return self::$active !== null;
    }

    /** The C library when capturing can be used now, else null. */
    private static function usableLibc(): ?FFI
    {
        if (!self::$enabled || PHP_ZTS) {
            return null;
        }
        $libc = self::libc();
        if ($libc === null || !self::standardErrorIsWritable($libc)) {
            return null;
        }
        return $libc;
    }

    /**
     * Whether descriptor 2 is open for writing. A closed one is pointed at
     * /dev/null: the lowest free descriptor is 2, which the next file opened
     * (the capture's own, say) would otherwise get.
     */
    private static function standardErrorIsWritable(FFI $libc): bool
    {
        $flags = $libc->fcntl(self::STDERR_FD, self::F_GETFL);
        if ($flags < 0) {
            $null = $libc->open('/dev/null', self::O_WRONLY);
            // It is 2 unless descriptor 0 or 1 is closed too.
            if ($null >= 0 && $null !== self::STDERR_FD) {
                $libc->dup2($null, self::STDERR_FD);
                $libc->close($null);
            }
            return false;
        }
        return ($flags & self::O_ACCMODE) !== self::O_RDONLY;
    }

    /** A read-write file without a name, or -1. */
    private static function anonymousFile(FFI $libc): int
    {
        $memfd = self::memfd();
        if ($memfd !== null) {
            try {
                $file = $memfd->memfd_create('morvik-stderr', self::MFD_CLOEXEC);
                if ($file >= 0) {
                    return $file;
                }
            } catch (\FFI\Exception) {
            }
        }
        $template = rtrim(sys_get_temp_dir(), '/') . '/morvik-stderr-XXXXXX';
        $buffer = $libc->new('char[' . (strlen($template) + 1) . ']');
        FFI::memcpy($buffer, $template, strlen($template));
        $file = $libc->mkstemp($buffer);
        if ($file >= 0) {
            // Open, it stays usable; unlinked, nothing can leave it behind.
            $libc->unlink($buffer);
        }
        return $file;
    }

    private static function readAll(FFI $libc, int $file): string
    {
        if ($libc->lseek($file, 0, self::SEEK_SET) < 0) {
            return '';
        }
        $size = 8192;
        $buffer = $libc->new("char[$size]");
        $text = '';
        while (($got = $libc->read($file, $buffer, $size)) > 0) {
            $text .= FFI::string($buffer, $got);
        }
        return $text;
    }

    private static function writeToStandardError(string $text): void
    {
        // Descriptor 2 was found open for writing before the call.
        $stream = fopen('php://stderr', 'wb');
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

    private static function memfd(): ?FFI
    {
        if (self::$memfd === null) {
            self::$memfd = false;
            if (PHP_OS_FAMILY === 'Linux') {
                try {
                    self::$memfd = FFI::cdef(self::MEMFD_DECLARATION);
                } catch (\Throwable) {
                    // FFI::cdef refused (ffi.enable=preload): mkstemp, then unlink.
                }
            }
        }
        return self::$memfd === false ? null : self::$memfd;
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
