<?php

// Writes morvik_ffi.h from the FFI block of interface/morvik.h (the lines
// between the MORVIK-FFI-BEGIN and MORVIK-FFI-END markers), for when the C
// interface changes. The package ships the copy because it is installed
// without the C sources; tests/FfiHeaderTest.php checks that they agree.
//
//   php tools/sync_ffi_header.php [path/to/morvik.h]

declare(strict_types=1);

require __DIR__ . '/../src/FfiHeader.php';

$cHeader = $argv[1] ?? dirname(__DIR__, 2) . '/interface/morvik.h';
$target = dirname(__DIR__) . '/morvik_ffi.h';
$text = @file_get_contents($cHeader);
if ($text === false) {
    fwrite(STDERR, "cannot read $cHeader\n");
    exit(1);
}
$block = \Morvik\FfiHeader::block($text);
if ($block === null) {
    fwrite(STDERR, "$cHeader has no MORVIK-FFI-BEGIN / MORVIK-FFI-END block\n");
    exit(1);
}
$preamble = <<<'C'
/*
 * morvik_ffi.h - the declarations of interface/morvik.h that the PHP binding
 * hands to FFI: the block between its MORVIK-FFI-BEGIN and MORVIK-FFI-END
 * markers, copied by tools/sync_ffi_header.php. No preprocessor lines, so
 * that FFI::cdef reads it as it is; preload.php puts FFI_SCOPE and FFI_LIB
 * in front of it for FFI::load.
 */

C;
file_put_contents($target, $preamble . "\n" . trim($block, "\n") . "\n");
echo "wrote $target\n";
