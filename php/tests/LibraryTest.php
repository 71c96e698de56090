<?php

declare(strict_types=1);

namespace Morvik\Tests;

use Morvik\DictionaryException;
use Morvik\Library;
use Morvik\LibraryException;
use Morvik\Segmenter;
use PHPUnit\Framework\TestCase;

/** Finding and loading the shared library. */
final class LibraryTest extends TestCase
{
    private string|false $environment;

    protected function setUp(): void
    {
        $this->environment = getenv(Library::ENVIRONMENT_VARIABLE);
    }

    protected function tearDown(): void
    {
        putenv(Library::ENVIRONMENT_VARIABLE . ($this->environment === false ? '' : '=' . $this->environment));
    }

    public function testFileNameOfEachPlatform(): void
    {
        self::assertSame('morvik_php.dll', Library::fileName('Windows'));
        self::assertSame('libmorvik_php.dylib', Library::fileName('Darwin'));
        self::assertSame('libmorvik_php.so', Library::fileName('Linux'));
        self::assertSame('libmorvik_php.so', Library::fileName('BSD'));
    }

    public function testProcessorDirectoryOfEachPlatform(): void
    {
        foreach ([
            ['Linux', 'x86_64', 'linux-x86_64'],
            ['Linux', 'amd64', 'linux-x86_64'],
            ['Linux', 'aarch64', 'linux-aarch64'],
            ['Linux', 'arm64', 'linux-aarch64'],
            ['Linux', 'riscv64', null],
            ['Darwin', 'arm64', null],
            ['Windows', 'AMD64', null],
        ] as [$os, $machine, $directory]) {
            self::assertSame($directory, Library::processorDirectory($os, $machine), "$os $machine");
        }
    }

    public function testSearchOrder(): void
    {
        putenv(Library::ENVIRONMENT_VARIABLE . '=/opt/morvik/' . Library::fileName());
        $package = dirname(__DIR__);
        $processor = Library::processorDirectory();
        self::assertSame(
            [
                '/opt/morvik/' . Library::fileName(),
                ...($processor !== null ? [$package . '/lib/' . $processor . '/' . Library::fileName()] : []),
                $package . '/lib/' . Library::fileName(),
                dirname($package) . '/build/' . Library::fileName(),
                dirname($package) . '/build/Release/' . Library::fileName(),
                Library::fileName(),
            ],
            Library::searchPaths(),
        );
    }

    public function testTheEnvironmentVariableComesFirst(): void
    {
        $copy = sys_get_temp_dir() . '/morvik-test-' . getmypid() . '-' . Library::fileName();
        copy(Library::locate(), $copy);
        try {
            putenv(Library::ENVIRONMENT_VARIABLE . '=' . $copy);
            self::assertSame(realpath($copy), Library::locate());
        } finally {
            unlink($copy);
        }
    }

    public function testAnEnvironmentVariableNamingNoFileIsAnError(): void
    {
        putenv(Library::ENVIRONMENT_VARIABLE . '=/nonexistent/' . Library::fileName());
        $this->expectException(LibraryException::class);
        $this->expectExceptionMessage('/nonexistent/');
        Library::locate();
    }

    public function testWithoutTheVariableTheSourceTreeBuildIsFound(): void
    {
        putenv(Library::ENVIRONMENT_VARIABLE);
        $built = dirname(__DIR__, 2) . '/build/' . Library::fileName();
        $processor = Library::processorDirectory();
        $packaged = [dirname(__DIR__) . '/lib/' . Library::fileName()];
        if ($processor !== null) {
            $packaged[] = dirname(__DIR__) . '/lib/' . $processor . '/' . Library::fileName();
        }
        if (array_filter($packaged, 'is_file') !== [] || !is_file($built)) {
            self::markTestSkipped('no library in build/ of the source tree, or one in lib/ before it');
        }
        self::assertSame(realpath($built), Library::locate());
    }

    public function testAnExplicitPathIsLoadedOnceAndUsed(): void
    {
        $library = Library::load(Library::locate());
        self::assertSame($library, Library::load(Library::locate()));
        self::assertFalse($library->isPreloaded());
        self::assertSame(realpath(Library::locate()), $library->origin());
        self::assertSame(['北京'], Segmenter::empty($library)->cut('北京'));
    }

    /**
     * Where there is no /proc/self/maps (macOS), the loader names the file
     * of a library loaded by its bare name: each library its own file.
     */
    public function testTheLoaderNamesTheFileOfEachLoadedLibrary(): void
    {
        $first = Support::installedLibrary($this);
        $second = Support::installedLibrary($this, withDictionary: false);
        self::assertNotSame(realpath($first), realpath($second));
        self::assertSame(realpath($first), Library::loadedFileOf(Library::load($first)->ffi()));
        self::assertSame(realpath($second), Library::loadedFileOf(Library::load($second)->ffi()));
    }

    /** The default dictionary of a library loaded from a path is the dict.mvk beside that file, if any. */
    public function testAnExplicitLibraryTakesTheCompiledDictionaryBesideIt(): void
    {
        $dictionary = getenv('MORVIK_DICT');
        putenv('MORVIK_DICT');
        try {
            $library = Library::load(Support::installedLibrary($this));
            self::assertSame(realpath($library->origin()), $library->file());
            self::assertSame(realpath(dirname($library->origin()) . '/dict.mvk'), Segmenter::defaultDictionaryPath($library));
            // Without one there, the text, not the dict.mvk beside another library.
            $bare = Library::load(Support::installedLibrary($this, withDictionary: false));
            self::assertStringEndsWith('/data/dict.txt', Segmenter::defaultDictionaryPath($bare));
        } finally {
            putenv('MORVIK_DICT' . ($dictionary === false ? '' : '=' . $dictionary));
        }
    }

    /**
     * A dict.mvk of another format version is passed over for the text
     * dictionary with a line in the error log, and no warning that a
     * framework's error handler would turn into an exception.
     */
    public function testACompiledDictionaryOfAnotherVersionIsLoggedAndPassedOver(): void
    {
        $dictionary = getenv('MORVIK_DICT');
        putenv('MORVIK_DICT');
        $log = Support::temporaryFile('', '.log');
        $errorLog = ini_set('error_log', $log);
        set_error_handler(static function (int $level, string $message): never {
            throw new \ErrorException($message, 0, $level);
        });
        try {
            $installed = Support::installedLibrary($this, withDictionary: false);
            file_put_contents(dirname($installed) . '/dict.mvk', "\xFFMVKDICT" . pack('V', 1) . str_repeat("\0", 64));
            self::assertStringEndsWith('/data/dict.txt', Segmenter::defaultDictionaryPath(Library::load($installed)));
            self::assertStringContainsString('skipping ' . dirname($installed) . '/dict.mvk', (string) file_get_contents($log));
        } finally {
            restore_error_handler();
            ini_set('error_log', (string) $errorLog);
            putenv('MORVIK_DICT' . ($dictionary === false ? '' : '=' . $dictionary));
        }
    }

    /** A library in a processor's directory of lib/ takes the dict.mvk that lib/ holds for all of them. */
    public function testALibraryInAProcessorDirectoryTakesTheSharedCompiledDictionary(): void
    {
        $processor = Library::processorDirectory();
        if ($processor === null) {
            self::markTestSkipped('no processor directory on ' . PHP_OS_FAMILY . ' ' . php_uname('m'));
        }
        $dictionary = getenv('MORVIK_DICT');
        putenv('MORVIK_DICT');
        try {
            $installed = Support::installedLibrary($this);
            $lib = dirname($installed);
            mkdir("$lib/$processor");
            rename($installed, "$lib/$processor/" . basename($installed));
            $library = Library::load("$lib/$processor/" . basename($installed));
            self::assertSame(realpath("$lib/dict.mvk"), Segmenter::defaultDictionaryPath($library));
            // One of its own, beside it, comes first.
            @link("$lib/dict.mvk", "$lib/$processor/dict.mvk") || copy("$lib/dict.mvk", "$lib/$processor/dict.mvk");
            self::assertSame(realpath("$lib/$processor/dict.mvk"), Segmenter::defaultDictionaryPath($library));
        } finally {
            putenv('MORVIK_DICT' . ($dictionary === false ? '' : '=' . $dictionary));
        }
    }

    public function testAnExplicitPathThatIsNoLibrary(): void
    {
        try {
            Library::load('/nonexistent/libmorvik_php.so');
            self::fail('loaded');
        } catch (LibraryException $e) {
            self::assertStringContainsString('/nonexistent/libmorvik_php.so', $e->getMessage());
        }
        $notALibrary = Support::temporaryFile('not a shared library', '.so');
        $this->expectException(LibraryException::class);
        $this->expectExceptionMessage(Library::ENVIRONMENT_VARIABLE);
        Library::load($notALibrary);
    }

    public function testALibraryThatCannotBeFoundSaysWhereItLooked(): void
    {
        // A process of its own: the default library is loaded once per process.
        $run = Support::runPhp(
            'try { Morvik\Segmenter::empty(); } catch (Morvik\LibraryException $e) { echo $e->getMessage(); }',
            [],
            [Library::ENVIRONMENT_VARIABLE => '/nonexistent/' . Library::fileName()],
        );
        self::assertStringContainsString('/nonexistent/' . Library::fileName(), $run['stdout']);
    }

    /**
     * A handler that turns warnings into exceptions (as frameworks install)
     * is called for a call under @ too, and may throw all the same: the
     * package checks before it calls instead.
     */
    public function testThePackageSilencesNoCallWithAt(): void
    {
        $package = dirname(__DIR__);
        foreach (array_merge(glob("$package/src/*.php") ?: [], ["$package/preload.php"]) as $file) {
            foreach (token_get_all((string) file_get_contents($file)) as $token) {
                if ($token === '@') {
                    self::fail(basename($file) . ' silences a call with @');
                }
            }
        }
        $this->addToAssertionCount(1);
    }

    public function testTheDataDirectoryOfAnInstalledLibrary(): void
    {
        foreach ([
            ['/opt/morvik/lib/libmorvik_php.so.0.1.0', '/opt/morvik/share/morvik'],
            ['/opt/morvik/lib64/libmorvik_php.so', '/opt/morvik/share/morvik'],
            ['/usr/lib/x86_64-linux-gnu/libmorvik_php.so.0', '/usr/share/morvik'],
            ['/usr/local/lib/libmorvik_php.dylib', '/usr/local/share/morvik'],
            ['/src/morvik/build/libmorvik_php.so', null],
            ['/src/morvik/build/Release/morvik_php.dll', null],
        ] as [$library, $directory]) {
            self::assertSame($directory, Library::installedDataDirectory($library), $library);
        }
    }

    /**
     * A library laid out as cmake --install lays it, in PREFIX/lib/ under its
     * versioned file name with the SONAME and linker links, takes the
     * default dictionary of PREFIX/share/morvik: compiled first, else the text.
     */
    public function testAnInstalledLibraryTakesTheDictionaryOfItsShareDirectory(): void
    {
        $dictionary = getenv('MORVIK_DICT');
        putenv('MORVIK_DICT');
        try {
            $prefix = self::installedTree($this);
            $library = Library::load("$prefix/lib/" . Library::fileName());
            self::assertSame(realpath("$prefix/share/morvik/dict.mvk"), Segmenter::defaultDictionaryPath($library));
            self::assertSame(['北京'], Segmenter::withDefaultDictionary($library)->cut('北京'));
            unlink("$prefix/share/morvik/dict.mvk");
            self::assertSame(realpath("$prefix/share/morvik/dict.txt"), Segmenter::defaultDictionaryPath($library));
        } finally {
            putenv('MORVIK_DICT' . ($dictionary === false ? '' : '=' . $dictionary));
        }
    }

    /**
     * Without any default dictionary (a copy of the package outside the
     * source tree, an installed library without share/morvik) the error says
     * what to set, that the compiled dict.mvk is taken, and every directory
     * looked in.
     */
    public function testWithoutADefaultDictionaryTheErrorSaysWhereToPutOne(): void
    {
        $prefix = self::installedTree($this);
        exec('rm -rf ' . escapeshellarg("$prefix/share"));
        $run = self::runInPackageCopy(
            $prefix,
            'try { Morvik\Segmenter::withDefaultDictionary(Morvik\Library::load('
            . var_export("$prefix/lib/" . Library::fileName(), true) . ')); }'
            . ' catch (Morvik\DictionaryException $e) { echo $e->getReason(), "\n", $e->getMessage(); }',
            [],
        );
        self::assertSame('', $run['stderr']);
        [$reason, $message] = explode("\n", $run['stdout'], 2) + ['', ''];
        self::assertSame(DictionaryException::REASON_OPEN, $reason);
        foreach (['MORVIK_DICT', 'dict.mvk', 'dict.txt', "$prefix/lib", "$prefix/share/morvik", "$prefix/package/data", "$prefix/data"] as $part) {
            self::assertStringContainsString($part, $message);
        }
    }

    /**
     * The installed library left to the system's loader (LD_LIBRARY_PATH
     * here, ldconfig's directories for /usr/local/lib): the package tells
     * the versioned file it mapped, and takes the dict.mvk of its tree.
     */
    public function testALibraryFoundByTheSystemLoaderTakesItsInstalledDictionary(): void
    {
        if (PHP_OS_FAMILY !== 'Linux') {
            self::markTestSkipped('LD_LIBRARY_PATH is the Linux loader\'s');
        }
        $prefix = self::installedTree($this);
        $run = self::runInPackageCopy(
            $prefix,
            '$library = Morvik\Library::load(); echo $library->origin(), "\n", $library->file(), "\n",'
            . ' Morvik\Segmenter::defaultDictionaryPath($library);',
            [Library::ENVIRONMENT_VARIABLE => '', 'LD_LIBRARY_PATH' => "$prefix/lib"],
        );
        self::assertSame('', $run['stderr']);
        $built = basename(realpath(Library::locate()));
        self::assertSame(
            [Library::fileName(), realpath("$prefix/lib/$built"), realpath("$prefix/share/morvik/dict.mvk")],
            explode("\n", $run['stdout']),
        );
    }

    /**
     * Runs $code in a copy of the package's sources in PREFIX/package, away
     * from this source tree and its build, with MORVIK_DICT unset.
     *
     * @param array<string, string> $environment
     * @return array{status: int, stdout: string, stderr: string}
     */
    private static function runInPackageCopy(string $prefix, string $code, array $environment): array
    {
        $package = "$prefix/package";
        mkdir($package);
        exec('cp -R ' . escapeshellarg(dirname(__DIR__) . '/src') . ' ' . escapeshellarg(dirname(__DIR__) . '/morvik_ffi.h')
            . ' ' . escapeshellarg($package) . '/', $output, $status);
        self::assertSame(0, $status);
        $autoload = 'spl_autoload_register(static fn (string $c) => require ' . var_export("$package/src/", true)
            . ' . substr($c, strlen("Morvik\\\\")) . ".php");';
        $script = Support::temporaryFile("<?php\n$autoload\n$code\n", '.php');
        return Support::run([PHP_BINARY, $script], $environment + ['MORVIK_DICT' => '']);
    }

    /**
     * A scratch installed tree: PREFIX/lib/ with the library under its
     * versioned name and its links (where the build has them), and
     * PREFIX/share/morvik/ with dict.mvk and dict.txt. Skips $test when the
     * build made no compiled dictionary.
     */
    private static function installedTree(TestCase $test): string
    {
        $built = Library::locate();
        $compiled = dirname($built) . '/dict.mvk';
        if (!is_file($compiled)) {
            $test->markTestSkipped("no compiled dictionary beside $built");
        }
        $prefix = sys_get_temp_dir() . '/morvik-prefix-' . bin2hex(random_bytes(6));
        mkdir("$prefix/lib", 0777, true);
        mkdir("$prefix/share/morvik", 0777, true);
        register_shutdown_function(static fn () => exec('rm -rf ' . escapeshellarg($prefix)));
        copy($built, "$prefix/lib/" . basename($built));
        // libmorvik_php.so -> libmorvik_php.so.0 -> libmorvik_php.so.0.1.0, as installed.
        $name = Library::fileName();
        if (basename($built) !== $name && str_starts_with(basename($built), $name)) {
            $soname = $name . '.' . explode('.', substr(basename($built), strlen($name) + 1))[0];
            symlink(basename($built), "$prefix/lib/$soname");
            symlink($soname, "$prefix/lib/$name");
        }
        copy($compiled, "$prefix/share/morvik/dict.mvk");
        copy(Support::smallDictionary(), "$prefix/share/morvik/dict.txt");
        return $prefix;
    }
}
