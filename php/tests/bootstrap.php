<?php

// Without Composer's vendor/ (the package's tests run from the source tree),
// the package's own PSR-4 rule is registered here.

declare(strict_types=1);

$composer = __DIR__ . '/../vendor/autoload.php';
if (is_file($composer)) {
    require $composer;
} else {
    spl_autoload_register(static function (string $class): void {
        foreach (['Morvik\\Tests\\' => __DIR__ . '/', 'Morvik\\' => __DIR__ . '/../src/'] as $prefix => $dir) {
            if (str_starts_with($class, $prefix)) {
                $file = $dir . str_replace('\\', '/', substr($class, strlen($prefix))) . '.php';
                if (is_file($file)) {
                    require $file;
                }
                return;
            }
        }
    });
}

if (!extension_loaded('ffi')) {
    fwrite(STDERR, "The FFI extension is not loaded; the tests need it (php -d extension=ffi).\n");
    exit(1);
}
