<?php

declare(strict_types=1);

namespace Morvik;

use FFI;

/**
 * The Morvik shared library, bound through FFI.
 *
 * Where the library is looked for, in this order:
 *  1. the path given to {@see Library::load()};
 *  2. the file named by the environment variable MORVIK_LIBRARY;
 *  3. next to the package: on Linux, lib/linux-PROCESSOR/ inside the
 *     package (linux-x86_64, linux-aarch64: the package ships one library
 *     per processor, see {@see Library::processorDirectory()}); then lib/
 *     inside the package, then build/ (and build/Release/) of the source
 *     tree the package sits in;
 *  4. the platform's file name alone, which the system's dynamic loader
 *     looks up on its own search path (LD_LIBRARY_PATH, ldconfig's
 *     directories, DYLD_LIBRARY_PATH, PATH on Windows).
 *
 * When preload.php has declared the FFI scope "MORVIK" (opcache.preload),
 * the default library is that scope and no file is searched.
 */
final class Library
{
    public const ENVIRONMENT_VARIABLE = 'MORVIK_LIBRARY';
    public const SCOPE = 'MORVIK';
    /** The class in which preload.php leaves what it found, for every request after. */
    public const FOUND_AT_START = 'Morvik\\FoundAtStart';

    private static ?Library $default = null;

    /** @var array<string, Library> libraries loaded from an explicit path */
    private static array $loaded = [];

    /** The library's file once looked up; false until then. */
    private string|false|null $file = false;

    private function __construct(
        private readonly FFI $ffi,
        private readonly string $origin,
        private readonly bool $preloaded,
    ) {
    }

    /**
     * The library at $path, or when $path is null the default one: the
     * preloaded scope if there is one, else the first file of the search
     * order. A library is loaded once per path and then shared.
     *
     * @throws LibraryException when the library cannot be found or loaded
     */
    public static function load(?string $path = null): self
    {
        if ($path === null) {
            return self::$default ??= self::loadDefault();
        }
        if (!is_file($path)) {
            throw new LibraryException("The Morvik library '$path' does not exist or is not a file.");
        }
        $key = realpath($path) ?: $path;
        return self::$loaded[$key] ??= new self(self::define($key), $key, false);
    }

    /** The file name of the library on this platform (or on $osFamily, a PHP_OS_FAMILY value). */
    public static function fileName(?string $osFamily = null): string
    {
        return match ($osFamily ?? PHP_OS_FAMILY) {
            'Windows' => 'morvik_php.dll',
            'Darwin' => 'libmorvik_php.dylib',
            default => 'libmorvik_php.so',
        };
    }

    /**
     * The share/morvik directory of the installed tree that $libraryFile
     * sits in, where cmake --install puts the default dictionary:
     * PREFIX/share/morvik for a library in PREFIX/lib/ (or lib64/, or a
     * multiarch PREFIX/lib/x86_64-linux-gnu/). Null for a library outside
     * such a directory (a build tree).
     */
    public static function installedDataDirectory(string $libraryFile): ?string
    {
        $directory = dirname($libraryFile);
        if (str_starts_with(basename($directory), 'lib')) {
            return dirname($directory) . '/share/morvik';
        }
        if (str_starts_with(basename(dirname($directory)), 'lib')) {
            return dirname($directory, 2) . '/share/morvik';
        }
        return null;
    }

    /**
     * The directory of lib/ that holds the library for this system and
     * processor (or for $osFamily, a PHP_OS_FAMILY value, and $machine, a
     * php_uname('m') value): linux-x86_64 or linux-aarch64, where libraries
     * of the same file name for several processors sit side by side. Null
     * where the library sits in lib/ itself (macOS, Windows) or for another
     * processor.
     */
    public static function processorDirectory(?string $osFamily = null, ?string $machine = null): ?string
    {
        if (($osFamily ?? PHP_OS_FAMILY) !== 'Linux') {
            return null;
        }
        return match (strtolower($machine ?? php_uname('m'))) {
            'x86_64', 'amd64' => 'linux-x86_64',
            'aarch64', 'arm64' => 'linux-aarch64',
            default => null,
        };
    }

    /**
     * The files tried for the default library, in order; the last entry is
     * the bare file name, left to the system's loader.
     *
     * @return list<string>
     */
    public static function searchPaths(): array
    {
        $name = self::fileName();
        $paths = [];
        $fromEnvironment = getenv(self::ENVIRONMENT_VARIABLE);
        if (is_string($fromEnvironment) && $fromEnvironment !== '') {
            $paths[] = $fromEnvironment;
        }
        $package = dirname(__DIR__);
        $processor = self::processorDirectory();
        if ($processor !== null) {
            $paths[] = $package . '/lib/' . $processor . '/' . $name;
        }
        $paths[] = $package . '/lib/' . $name;
        $paths[] = dirname($package) . '/build/' . $name;
        $paths[] = dirname($package) . '/build/Release/' . $name;
        $paths[] = $name;
        return $paths;
    }

    /**
     * The first existing file of {@see searchPaths()}, or the bare file name
     * when none exists. A MORVIK_LIBRARY that names no file is an error
     * rather than skipped: it was meant to be used.
     *
     * @throws LibraryException
     */
    public static function locate(): string
    {
        $paths = self::searchPaths();
        $fromEnvironment = getenv(self::ENVIRONMENT_VARIABLE);
        if (is_string($fromEnvironment) && $fromEnvironment !== '' && !is_file($fromEnvironment)) {
            throw new LibraryException(
                self::ENVIRONMENT_VARIABLE . "='$fromEnvironment' names no file."
            );
        }
        foreach ($paths as $path) {
            if (is_file($path)) {
                return realpath($path) ?: $path;
            }
        }
        return $paths[count($paths) - 1];
    }

    /** The path of the C declarations shipped with the package. */
    public static function headerPath(): string
    {
        return dirname(__DIR__) . '/morvik_ffi.h';
    }

    /** The C declarations the binding uses, as FFI::cdef reads them. */
    public static function declarations(): string
    {
        $path = self::headerPath();
        $text = is_file($path) && is_readable($path) ? file_get_contents($path) : false;
        if ($text === false) {
            throw new LibraryException('The FFI header ' . self::headerPath() . ' cannot be read.');
        }
        return $text;
    }

    /**
     * A header for FFI::load: the scope and library lines, then the
     * declarations. Used by preload.php.
     */
    public static function preloadHeader(string $libraryPath): string
    {
        if (str_contains($libraryPath, '"') || str_contains($libraryPath, "\n")) {
            throw new LibraryException("The library path '$libraryPath' cannot be written in an FFI header.");
        }
        return '#define FFI_SCOPE "' . self::SCOPE . "\"\n"
            . '#define FFI_LIB "' . $libraryPath . "\"\n"
            . self::declarations();
    }

    /** The FFI object whose functions are the library's exports. */
    public function ffi(): FFI
    {
        return $this->ffi;
    }

    /** The file the library was loaded from, or "scope MORVIK" when preloaded. */
    public function origin(): string
    {
        return $this->origin;
    }

    /**
     * The file the library was loaded from, or null when it cannot be told.
     * A preloaded scope was declared when the server started, and FPM has
     * cleared the environment that may have located it: its file is the
     * FFI_LIB of the header in ffi.preload that declares the scope. Failing
     * that (preload.php loaded it, or the header names a bare file name),
     * and for a bare file name left to the system's loader, it is the
     * library this process has mapped, read from /proc/self/maps where
     * there is one (read up to the library's line: tens of microseconds),
     * else (macOS) the file that the system's loader says holds one of the
     * library's functions ({@see Library::loadedFileOf()}).
     */
    public function file(): ?string
    {
        if ($this->file === false) {
            if (!$this->preloaded) {
                $this->file = basename($this->origin) !== $this->origin ? $this->origin
                    : self::mappedFile() ?? self::loadedFileOf($this->ffi);
            } else {
                $this->file = self::foundAtStart('LIBRARY_FILE') ?? self::preloadHeaderLibrary() ?? self::mappedFile()
                    ?? self::loadedFileOf($this->ffi);
            }
        }
        return $this->file;
    }

    /**
     * The default dictionary that preload.php found for this library when
     * the server started, or null when there is none to go by (the library
     * was not preloaded, or no dictionary was found then).
     */
    public function preloadedDefaultDictionary(): ?string
    {
        return $this->preloaded ? self::foundAtStart('DEFAULT_DICTIONARY') : null;
    }

    /**
     * Declares, while preloading, the class {@see FOUND_AT_START} with the
     * preloaded library's file and the default dictionary: PHP keeps
     * preloaded classes for the life of the server, while static
     * properties, and so whatever a request looks up, go with the request.
     * Looking for the files again (the FFI header, /proc/self/maps, the
     * dictionary's first bytes) took longer than the library takes to open
     * the dictionary.
     *
     * When the preload could not declare the scope, $scopeFailure says why
     * and $libraryFile is the library it was meant to bind: requests then
     * bind that one, or say that FFI is restricted, rather than find
     * another in an environment the server has cleared.
     *
     * @internal for preload.php
     */
    public static function preloadFoundFiles(?string $libraryFile, ?string $defaultDictionary, ?string $scopeFailure = null): void
    {
        $file = tempnam(sys_get_temp_dir(), 'morvik-found-');
        if ($file === false) {
            throw new LibraryException('cannot create a temporary file for the class of the files found');
        }
        $class = substr(self::FOUND_AT_START, strlen(__NAMESPACE__) + 1);
        try {
            file_put_contents($file, "<?php\n\nnamespace " . __NAMESPACE__ . ";\n\n"
                . "/** @internal What preload.php found when the server started. */\n"
                . "final class $class\n{\n"
                . '    public const LIBRARY_FILE = ' . var_export($libraryFile, true) . ";\n"
                . '    public const DEFAULT_DICTIONARY = ' . var_export($defaultDictionary, true) . ";\n"
                . '    public const SCOPE_FAILURE = ' . var_export($scopeFailure, true) . ";\n}\n");
            opcache_compile_file($file);
        } finally {
            if (is_file($file)) {
                unlink($file);
            }
        }
    }

    /** A constant of the class preload.php declared, or null. */
    private static function foundAtStart(string $name): ?string
    {
        return class_exists(self::FOUND_AT_START, false) && \defined(self::FOUND_AT_START . '::' . $name)
            ? constant(self::FOUND_AT_START . '::' . $name) : null;
    }

    /** Whether the declarations came from the preloaded FFI scope. */
    public function isPreloaded(): bool
    {
        return $this->preloaded;
    }

    private static function loadDefault(): self
    {
        self::requireExtension();
        $scope = self::preloadedScope();
        if ($scope !== null) {
            return new self($scope, 'scope ' . self::SCOPE, true);
        }
        $failure = self::foundAtStart('SCOPE_FAILURE');
        if ($failure !== null) {
            // Preloaded code may call FFI::cdef even where FFI is
            // restricted, which would bind whatever library this request's
            // environment leads to: not the one the server was set up with.
            if (self::ffiIsRestricted()) {
                throw new LibraryException(
                    'FFI is restricted here (ffi.enable=preload), and preload.php could not declare the scope '
                    . self::SCOPE . ' when the server started: ' . rtrim($failure, '.') . '. When PHP starts as root with'
                    . ' opcache.preload_user, declare the scope with ffi.preload (see tools/ffi_preload_header.php'
                    . ' and the package README), or set ffi.enable=true.'
                );
            }
            $path = self::foundAtStart('LIBRARY_FILE') ?? self::locate();
            return new self(self::define($path), $path, false);
        }
        $path = self::locate();
        return new self(self::define($path), $path, false);
    }

    /** The absolute FFI_LIB of the ffi.preload header that declares the scope, or null. */
    private static function preloadHeaderLibrary(): ?string
    {
        $setting = (string) ini_get('ffi.preload');
        foreach ($setting === '' ? [] : explode(PATH_SEPARATOR, $setting) as $pattern) {
            foreach (glob($pattern) ?: [] as $header) {
                // FFI reads the FFI_SCOPE and FFI_LIB lines only at the head of the file.
                $head = is_file($header) && is_readable($header) ? (string) file_get_contents($header, false, null, 0, 8192) : '';
                if (preg_match('/^#define[ \t]+FFI_SCOPE[ \t]+"' . self::SCOPE . '"/m', $head) === 1
                    && preg_match('/^#define[ \t]+FFI_LIB[ \t]+"([^"\n]+)"/m', $head, $m) === 1
                ) {
                    return basename($m[1]) !== $m[1] && is_file($m[1]) ? $m[1] : null;
                }
            }
        }
        return null;
    }

    /** The path of the library file mapped into this process (Linux), or null. */
    private static function mappedFile(): ?string
    {
        // Not there on macOS: checked, since a failed fopen() warns.
        $maps = is_readable('/proc/self/maps') ? fopen('/proc/self/maps', 'r') : false;
        if ($maps === false) {
            return null;
        }
        // Read line by line and stop at the library: the kernel writes the
        // file as it is read, and a library loaded late sits near its top.
        // A line is "start-end perms offset dev inode   /path", the path
        // marked " (deleted)" once a new library has been renamed over it.
        // The file mapped is the versioned one the links lead to
        // (libmorvik_php.so.0.1.0).
        $name = self::fileName();
        $pattern = '~^\S+ \S+ \S+ \S+ \S+ +(/.*/' . preg_quote($name, '~') . '(?:\.[0-9]+)*)(?: \(deleted\))?$~';
        try {
            while (($line = fgets($maps)) !== false) {
                if (str_contains($line, $name) && preg_match($pattern, rtrim($line, "\n"), $m) === 1) {
                    return $m[1];
                }
            }
            return null;
        } finally {
            fclose($maps);
        }
    }

    /**
     * The absolute path of the file that holds the library bound by $ffi,
     * as the system's loader tells it (dladdr of one of its functions, in
     * libc on Linux, libSystem on macOS), or null when it cannot be told:
     * where FFI::cdef is refused (ffi.enable=preload outside the CLI), or
     * where the C library has no dladdr.
     *
     * @internal
     */
    public static function loadedFileOf(FFI $ffi): ?string
    {
        try {
            $loader = FFI::cdef(
                'typedef struct { const char *dli_fname; void *dli_fbase; const char *dli_sname; void *dli_saddr; } Dl_info;'
                . ' int dladdr(const void *addr, Dl_info *info);'
            );
            $info = $loader->new('Dl_info');
            /** @var FFI\CData $function */
            $function = $ffi->morvik_free;
            if ($loader->dladdr(FFI::cast('void *', $function), FFI::addr($info)) === 0 || $info->dli_fname === null) {
                return null;
            }
            $file = FFI::string($info->dli_fname);
        } catch (\Throwable) {
            return null;
        }
        return str_starts_with($file, '/') && is_file($file) ? $file : null;
    }

    private static function preloadedScope(): ?FFI
    {
        try {
            return FFI::scope(self::SCOPE);
        } catch (\Throwable) {
            // Not preloaded (or FFI restricted): the library is defined here.
            return null;
        }
    }

    private static function define(string $libraryPath): FFI
    {
        self::requireExtension();
        try {
            return FFI::cdef(self::declarations(), $libraryPath);
        } catch (\FFI\Exception $e) {
            if (str_contains($e->getMessage(), 'ffi.enable') || self::ffiIsRestricted()) {
                throw new LibraryException(
                    'FFI is restricted here: with ffi.enable=preload (the default), FFI::cdef works only in the CLI'
                    . ' and while preloading, so a server must preload the library: opcache.preload=' . dirname(__DIR__)
                    . '/preload.php with ffi.enable=preload (see the package README), or set ffi.enable=true.'
                    . ' (FFI said: ' . $e->getMessage() . ')',
                    0,
                    $e,
                );
            }
            $tried = $libraryPath === self::fileName()
                ? ' Looked in: ' . implode(', ', self::searchPaths()) . '.'
                : '';
            throw new LibraryException(
                "Cannot load the Morvik library '$libraryPath': " . $e->getMessage() . '.' . $tried
                . ' Set ' . self::ENVIRONMENT_VARIABLE . ' to the library file, or preload it (see preload.php).',
                0,
                $e,
            );
        }
    }

    /** Whether FFI::cdef is refused by ffi.enable in this process. */
    private static function ffiIsRestricted(): bool
    {
        $setting = strtolower((string) ini_get('ffi.enable'));
        return $setting === '0' || $setting === 'false' || $setting === 'off' || $setting === ''
            || ($setting === 'preload' && PHP_SAPI !== 'cli');
    }

    private static function requireExtension(): void
    {
        if (!extension_loaded('ffi')) {
            throw new LibraryException('The PHP extension FFI is not loaded (extension=ffi, ffi.enable).');
        }
    }
}
