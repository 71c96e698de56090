<?php

declare(strict_types=1);

namespace Morvik;

use FFI;
use FFI\CData;

/**
 * Holds back PHP's time-limit signal while the library hands over something
 * that must be freed, until NativeRegistry holds it.
 *
 * On POSIX, max_execution_time is a timer (setitimer, SIGPROF) whose
 * handler only raises a flag; the engine checks it as each call returns and
 * then ends the request with a fatal error. A limit that passes inside a
 * library call would end the request as that call returns, before its
 * result is stored anywhere, and the result would never be freed. With the
 * signal blocked around the call and the statement that stores the result,
 * the signal waits until it is unblocked: its handler then raises the flag,
 * and the fatal error comes right after, once the result is held, so that
 * the shutdown function frees it.
 *
 * The signal's delivery moves, never is lost: the limit is reached as
 * before, at most one library call late. PHP's hard timeout, which kills a
 * process still running a while after the limit, is armed by the same
 * handler, so it counts from the end of that call.
 *
 * Off, and the window stays open:
 *  - on Windows, where the limit is a timer thread, not a signal;
 *  - in a threaded (ZTS) PHP, whose timer is not a signal of the process;
 *  - on systems other than Linux, macOS and the BSDs (other signal numbers);
 *  - where neither FFI::cdef may be called nor the scope "MORVIK_STDERR"
 *    declares these functions (a header written before they were added).
 *
 * @internal
 */
final class TimerSignal
{
    /** The C library functions used, all POSIX; sigset_t as an opaque block big enough everywhere. */
    public const DECLARATIONS = <<<'C'
        typedef struct { unsigned char opaque[128]; } sigset_t;
        int sigemptyset(sigset_t *set);
        int sigaddset(sigset_t *set, int signo);
        int sigprocmask(int how, const sigset_t *set, sigset_t *old);
        C;

    /** SIGPROF, SIG_BLOCK and SIG_SETMASK by PHP_OS_FAMILY. */
    private const NUMBERS = [
        'Linux' => [27, 0, 2],
        'Darwin' => [27, 1, 3],
        'BSD' => [27, 1, 3],
    ];

    private static FFI|false|null $libc = null;
    /** The set with the timer's signal alone, and the mask saved by hold(). */
    private static ?CData $signal = null;
    private static ?CData $saved = null;
    /** @var list<CData> the blocks $signal and $saved point into */
    private static array $keep = [];
    private static int $block = 0;
    private static int $setMask = 0;
    /**
     * Whether hold() has blocked the signal and release() has not yet
     * restored the mask; a second hold() meanwhile keeps the mask saved by
     * the first.
     */
    private static bool $holding = false;

    /** Blocks the timer's signal; release() restores the mask as it was. */
    public static function hold(): void
    {
        // Without a limit no timer runs; the check is far cheaper than the
        // two system calls.
        if (!self::$holding && (int) ini_get('max_execution_time') !== 0 && (self::$libc ?? self::bind()) !== false) {
            // Marked first: a signal handled before the block ends the
            // request as this call returns, and the shutdown must then
            // restore the mask.
            self::$holding = true;
            self::$libc->sigprocmask(self::$block, self::$signal, self::$saved);
        }
    }

    /**
     * Restores the mask hold() found. A signal that came meanwhile is
     * handled now, and the engine ends the request when this returns.
     */
    public static function release(): void
    {
        if (self::$holding) {
            self::$holding = false;
            self::$libc->sigprocmask(self::$setMask, self::$saved, null);
        }
    }

    /** Whether the signal can be held back here. */
    public static function isAvailable(): bool
    {
        return (self::$libc ?? self::bind()) !== false;
    }

    private static function bind(): FFI|false
    {
        self::$libc = false;
        $numbers = self::NUMBERS[PHP_OS_FAMILY] ?? null;
        if ($numbers === null || PHP_ZTS || !extension_loaded('ffi')) {
            return false;
        }
        try {
            $libc = self::scope() ?? FFI::cdef(self::DECLARATIONS);
            $signal = $libc->new('sigset_t');
            $saved = $libc->new('sigset_t');
            if ($libc->sigemptyset(FFI::addr($signal)) !== 0 || $libc->sigaddset(FFI::addr($signal), $numbers[0]) !== 0) {
                return false;
            }
        } catch (\Throwable) {
            // FFI::cdef refused (ffi.enable=preload) and no scope declares
            // the functions.
            return false;
        }
        self::$signal = FFI::addr($signal);
        self::$saved = FFI::addr($saved);
        self::$keep = [$signal, $saved];
        [, self::$block, self::$setMask] = $numbers;
        return self::$libc = $libc;
    }

    /** The preloaded scope of the C library functions, when it declares these. */
    private static function scope(): ?FFI
    {
        try {
            $scope = FFI::scope(StandardErrorCapture::SCOPE);
        } catch (\Throwable) {
            return null;
        }
        try {
            // A header written before these functions were added lacks them.
            $scope->type('sigset_t');
            return $scope;
        } catch (\Throwable) {
            return null;
        }
    }
}
