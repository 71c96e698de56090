<?php

// opcache.preload script for PHP-FPM (and any other server SAPI, or the CLI):
// loads the Morvik library once, when the server starts, as the FFI scope
// "MORVIK", and compiles the package's classes. Workers then bind through
// FFI::scope('MORVIK'), which works with ffi.enable=preload, the safe
// default that forbids FFI::cdef at run time.
//
// php.ini (or the pool's php_admin_value):
//     opcache.enable=1
//     opcache.preload=/path/to/vendor/morvik/morvik/preload.php
//     opcache.preload_user=www-data   ; needed when the server starts as root
//     ffi.enable=preload
//
// The library is found as Library::locate() finds it (MORVIK_LIBRARY as set
// for the server process, lib/ of the package, the source tree's build/,
// then the system's library path), once, at start-up: a new library needs a
// restart. If it cannot be loaded, a warning is logged and the server still
// starts; Segmenter then fails with a LibraryException saying why.

declare(strict_types=1);

require_once __DIR__ . '/src/LibraryException.php';
require_once __DIR__ . '/src/Library.php';
require_once __DIR__ . '/src/StandardErrorCapture.php';
require_once __DIR__ . '/src/TimerSignal.php';

(static function (): void {
    $declared = static function (string $scope): bool {
        try {
            FFI::scope($scope);
            return true;
        } catch (\Throwable) {
            return false;
        }
    };
    // FFI::load reads a file, so the header with the library's path goes to
    // a temporary one; the scope keeps what it parsed.
    $load = static function (string $header): void {
        $file = tempnam(sys_get_temp_dir(), 'morvik-ffi-');
        if ($file === false) {
            throw new \Morvik\LibraryException('cannot create a temporary file for the FFI header');
        }
        try {
            file_put_contents($file, $header);
            if (FFI::load($file) === null) {
                throw new \Morvik\LibraryException('FFI::load failed (see the warning before this one)');
            }
        } finally {
            if (is_file($file)) {
                unlink($file);
            }
        }
    };
    $meant = null;
    try {
        // Scopes declared by ffi.preload are taken as they are.
        if (!$declared(\Morvik\Library::SCOPE)) {
            $meant = \Morvik\Library::locate();
            $load(\Morvik\Library::preloadHeader($meant));
        }
        // The library's file and the default dictionary, found once for
        // every request (a new dictionary renamed over the old one is still
        // seen; one put elsewhere needs a restart, as a new library does).
        spl_autoload_register(static function (string $class): void {
            if (str_starts_with($class, 'Morvik\\')) {
                require_once __DIR__ . '/src/' . substr($class, 7) . '.php';
            }
        });
        $library = \Morvik\Library::load();
        if ($library->isPreloaded()) {
            try {
                $dictionary = \Morvik\Segmenter::installedDictionaryPath($library);
            } catch (\Morvik\DictionaryException) {
                $dictionary = null;
            }
            \Morvik\Library::preloadFoundFiles($library->file(), $dictionary);
        }
        if (PHP_OS_FAMILY !== 'Windows' && !$declared(\Morvik\StandardErrorCapture::SCOPE)) {
            // The C library's functions for capturing standard error and
            // holding back the time limit's signal.
            $load(\Morvik\StandardErrorCapture::scopeHeader());
        }
    } catch (\Throwable $e) {
        trigger_error(
            'Morvik preload: ' . $e->getMessage()
                . ' (when PHP starts as root with opcache.preload_user, declare the scope with ffi.preload:'
                . ' see tools/ffi_preload_header.php)',
            E_USER_WARNING,
        );
        if (!$declared(\Morvik\Library::SCOPE)) {
            // For the requests: the library meant, and why it is not bound.
            try {
                \Morvik\Library::preloadFoundFiles($meant, null, $e->getMessage());
            } catch (\Throwable) {
            }
        }
    }
})();

// The classes not loaded above, compiled for the workers.
$included = array_map('realpath', get_included_files());
foreach (glob(__DIR__ . '/src/*.php') ?: [] as $class) {
    if (!in_array(realpath($class), $included, true)) {
        opcache_compile_file($class);
    }
}
