<?php

// Prints a header for the ffi.preload setting, which declares the FFI scope
// "MORVIK" when PHP starts. It is the preload that works when the server
// starts as root with opcache.preload_user (PHP-FPM's usual set-up), where
// FFI::load in preload.php is refused.
//
//   php tools/ffi_preload_header.php [LIBRARY] > /etc/php/morvik.h
//       the library: the path given, else where Morvik\Library finds it now
//   php tools/ffi_preload_header.php --capture > /etc/php/morvik_stderr.h
//       the C library functions that let a failed dictionary load report
//       its cause in the exception, and that keep a time limit passing
//       inside a library call from leaking its result (scope
//       "MORVIK_STDERR"; POSIX only)
//
//   ffi.enable=preload
//   ffi.preload=/etc/php/morvik.h:/etc/php/morvik_stderr.h

declare(strict_types=1);

require __DIR__ . '/../src/LibraryException.php';
require __DIR__ . '/../src/Library.php';
require __DIR__ . '/../src/StandardErrorCapture.php';
require __DIR__ . '/../src/TimerSignal.php';

use Morvik\Library;
use Morvik\StandardErrorCapture;

$argument = $argv[1] ?? null;
try {
    if ($argument === '--capture') {
        echo StandardErrorCapture::scopeHeader();
        exit(0);
    }
    $library = $argument ?? Library::locate();
    if (is_file($library)) {
        $library = realpath($library) ?: $library;
    }
    echo Library::preloadHeader($library);
} catch (\Morvik\LibraryException $e) {
    fwrite(STDERR, $e->getMessage() . "\n");
    exit(1);
}
