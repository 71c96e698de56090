<?php

// Prints a header for the ffi.preload setting, which declares the FFI scope
// "MORVIK" when PHP starts. It is the preload that works when the server
// starts as root with opcache.preload_user (PHP-FPM's usual set-up), where
// FFI::load in preload.php is refused.
//
//   php tools/ffi_preload_header.php [LIBRARY] > /etc/php/morvik.h
//       the library: the path given, else where Morvik\Library finds it now;
//       it must load (a bare file name is left to the system's loader)
//   php tools/ffi_preload_header.php --capture > /etc/php/morvik_stderr.h
//       the C library functions that let a failed dictionary load report
//       its cause in the exception, and that keep a time limit passing
//       inside a library call from leaking its result (scope
//       "MORVIK_STDERR"; POSIX only)
//
//   ffi.enable=preload
//   ffi.preload=/etc/php/morvik.h:/etc/php/morvik_stderr.h
//
// Exit status: 0 done, 1 the library cannot be loaded, 2 a bad argument.

declare(strict_types=1);

require __DIR__ . '/../src/LibraryException.php';
require __DIR__ . '/../src/Library.php';
require __DIR__ . '/../src/StandardErrorCapture.php';
require __DIR__ . '/../src/TimerSignal.php';

use Morvik\Library;
use Morvik\StandardErrorCapture;

$usage = <<<'TEXT'
    usage: php tools/ffi_preload_header.php [LIBRARY] > morvik.h
           php tools/ffi_preload_header.php --capture > morvik_stderr.h

    Prints a header for ffi.preload that declares the FFI scope MORVIK for
    LIBRARY (default: the library the package finds now), or with --capture
    the scope MORVIK_STDERR of the C library functions the package uses.

    TEXT;

$arguments = array_slice($argv, 1);
$argument = $arguments[0] ?? null;
if ($argument === '--help' || $argument === '-h') {
    echo $usage;
    exit(0);
}
if (count($arguments) > 1 || ($argument !== null && $argument !== '--capture' && str_starts_with($argument, '-'))) {
    fwrite(STDERR, $usage);
    exit(2);
}
try {
    if ($argument === '--capture') {
        echo StandardErrorCapture::scopeHeader();
        exit(0);
    }
    $library = $argument ?? Library::locate();
    if ($argument === null && !is_file($library)) {
        fwrite(STDERR, "no Morvik library found (looked in: " . implode(', ', Library::searchPaths()) . ")\n\n$usage");
        exit(1);
    }
    if (str_contains($library, '/') || str_contains($library, '\\')) {
        if (!is_file($library)) {
            throw new \Morvik\LibraryException("'$library' is not a file");
        }
        $library = realpath($library) ?: $library;
    }
    // What the server would do at start-up: bind the library's exports.
    if (!extension_loaded('ffi')) {
        throw new \Morvik\LibraryException('the FFI extension is not loaded, so the library cannot be checked');
    }
    try {
        FFI::cdef(Library::declarations(), $library);
    } catch (\FFI\Exception $e) {
        throw new \Morvik\LibraryException("'$library' is not a loadable Morvik library: " . $e->getMessage());
    }
    echo Library::preloadHeader($library);
} catch (\Morvik\LibraryException $e) {
    fwrite(STDERR, $e->getMessage() . "\n");
    exit(1);
}
