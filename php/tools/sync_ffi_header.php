<?php

// Writes morvik_ffi.h from the FFI block of interface/morvik.h (the lines
// between the MORVIK-FFI-BEGIN and MORVIK-FFI-END markers), for when the C
// interface changes. The package ships the copy because it is installed
// without the C sources. With --check it writes nothing and fails when the
// shipped copy is not exactly what it would write (a ctest runs it so).
//
//   php tools/sync_ffi_header.php [--check] [path/to/morvik.h]

declare(strict_types=1);

require __DIR__ . '/../src/FfiHeader.php';

$arguments = array_slice($argv, 1);
$check = ($arguments[0] ?? null) === '--check';
if ($check) {
    array_shift($arguments);
}
if (count($arguments) > 1 || str_starts_with($arguments[0] ?? '', '-')) {
    fwrite(STDERR, "usage: php tools/sync_ffi_header.php [--check] [path/to/morvik.h]\n");
    exit(2);
}
$cHeader = $arguments[0] ?? dirname(__DIR__, 2) . '/interface/morvik.h';
$target = dirname(__DIR__) . '/morvik_ffi.h';
$text = is_file($cHeader) && is_readable($cHeader) ? file_get_contents($cHeader) : false;
if ($text === false) {
    fwrite(STDERR, "cannot read $cHeader\n");
    exit(1);
}
$shipped = \Morvik\FfiHeader::shipped($text);
if ($shipped === null) {
    fwrite(STDERR, "$cHeader has no MORVIK-FFI-BEGIN / MORVIK-FFI-END block\n");
    exit(1);
}
if ($check) {
    if (!is_file($target) || file_get_contents($target) !== $shipped) {
        fwrite(STDERR, "$target is not what this tool makes from $cHeader: run php " . __FILE__ . "\n");
        exit(1);
    }
    echo "$target matches $cHeader\n";
    exit(0);
}
file_put_contents($target, $shipped);
echo "$target\n";
