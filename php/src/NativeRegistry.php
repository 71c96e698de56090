<?php

declare(strict_types=1);

namespace Morvik;

use FFI;
use FFI\CData;

/**
 * Every native object of the package that is live in this request: the
 * segmenter handles with their keyword extractors, and the list a method is
 * converting into PHP values.
 *
 * After a fatal error (memory_limit reached inside a call, say) PHP runs
 * neither destructors nor finally blocks, so without this a long-running
 * server leaks every segmenter and the list it was reading. A shutdown
 * function, which PHP still runs, frees what is left: the pending list, then
 * every extractor (it reads its segmenter), then every segmenter. Freeing
 * goes through references to the owners' properties, which it sets to null
 * first, so that a destructor or a method called later finds the object
 * closed instead of freeing or reading the memory again.
 *
 * Static properties belong to one request, and to one thread in a threaded
 * (ZTS) PHP, so threads never share this registry.
 *
 * @internal
 */
final class NativeRegistry
{
    /** @var array<int, array{0: FFI, 1: ?CData, 2: ?CData}> FFI, handle, extractor (by reference), by id */
    private static array $segmenters = [];
    private static int $lastId = 0;
    private static bool $shutdownRegistered = false;

    /**
     * The list being converted (or the scratch segmenter of a trial load),
     * with the FFI and the name of the function that frees it; written by
     * call() alone (the list is public for the tests to read).
     */
    public static ?CData $heldList = null;
    private static ?FFI $heldFfi = null;
    private static string $heldFree = 'morvik_words_free';

    /**
     * Calls a library function whose result must be freed, reads the
     * result, and frees it: every such call of the package goes through
     * here. The FFI and the free function are recorded first, then the
     * result as the function returns it, with the time limit's signal held
     * back until it is stored (TimerSignal), so that the shutdown function
     * frees it after a fatal error in $read. It is set to null again before
     * it is freed here. The function is named rather than passed as a
     * closure so that nothing but the library call runs while the signal
     * is held.
     *
     * @template T
     * @param string $function the library function called
     * @param list<mixed> $arguments its arguments
     * @param \Closure(?CData): T $read what is made of its result
     * @param string $free the library function that frees the result
     * @return T
     */
    public static function call(FFI $ffi, string $function, array $arguments, \Closure $read, string $free = 'morvik_words_free'): mixed
    {
        self::$heldFfi = $ffi;
        self::$heldFree = $free;
        TimerSignal::hold();
        $result = self::$heldList = $ffi->$function(...$arguments);
        TimerSignal::release();
        try {
            return $read($result);
        } finally {
            self::$heldList = null;
            $ffi->$free($result);
        }
    }

    /**
     * Takes charge of a segmenter handle and the extractor slot beside it;
     * both are the owner's properties, passed by reference.
     *
     * @return int the id to release() them with
     */
    public static function adopt(FFI $ffi, ?CData &$handle, ?CData &$extractor): int
    {
        // Every list comes from a segmenter, so this also covers them.
        self::registerShutdown();
        $id = ++self::$lastId;
        self::$segmenters[$id] = [$ffi, &$handle, &$extractor];
        return $id;
    }

    /** Frees the extractor, then the handle, of an adopted segmenter; nothing if already freed. */
    public static function release(int $id): void
    {
        if (!isset(self::$segmenters[$id])) {
            return;
        }
        self::freeExtractor(self::$segmenters[$id]);
        self::freeHandle(self::$segmenters[$id]);
        unset(self::$segmenters[$id]);
    }

    /** Segmenters not yet released, and whether a list is held; for tests. */
    public static function liveCount(): int
    {
        return \count(self::$segmenters) + (self::$heldList === null ? 0 : 1);
    }

    /** Frees everything still live; the shutdown function. */
    public static function freeAll(): void
    {
        // A shutdown function that runs after this one and makes a new
        // segmenter gets a new shutdown function of its own.
        self::$shutdownRegistered = false;
        $list = self::$heldList;
        self::$heldList = null;
        if ($list !== null && self::$heldFfi !== null) {
            self::$heldFfi->{self::$heldFree}($list);
        }
        foreach (self::$segmenters as $id => $_) {
            self::freeExtractor(self::$segmenters[$id]);
        }
        foreach (self::$segmenters as $id => $_) {
            self::freeHandle(self::$segmenters[$id]);
        }
        self::$segmenters = [];
        // Last: should the request have ended with the signal blocked, a
        // limit passed meanwhile ends this function.
        TimerSignal::release();
    }

    /** @param array{0: FFI, 1: ?CData, 2: ?CData} $entry */
    private static function freeExtractor(array &$entry): void
    {
        $extractor = $entry[2];
        if ($extractor !== null) {
            $entry[2] = null;
            $entry[0]->morvik_tfidf_free($extractor);
        }
    }

    /** @param array{0: FFI, 1: ?CData, 2: ?CData} $entry */
    private static function freeHandle(array &$entry): void
    {
        $handle = $entry[1];
        if ($handle !== null) {
            $entry[1] = null;
            $entry[0]->morvik_free($handle);
        }
    }

    private static function registerShutdown(): void
    {
        if (!self::$shutdownRegistered) {
            self::$shutdownRegistered = true;
            register_shutdown_function([self::class, 'freeAll']);
        }
    }
}
