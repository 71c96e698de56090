<?php

declare(strict_types=1);

namespace Morvik\Tests;

use PHPUnit\Framework\TestCase;

/**
 * The preloaded set-ups: the FFI scope "MORVIK" declared at start-up, by
 * ffi.preload or by preload.php through opcache.preload, and used with
 * ffi.enable=preload. PHP's built-in web server stands in for PHP-FPM: like
 * FPM, and unlike the CLI, it refuses FFI::cdef in requests.
 */
final class PreloadTest extends TestCase
{
    /** What a request or script reports about the binding, one item per line. */
    private const PROBE = <<<'PHP'
        $library = Morvik\Library::load();
        $lines = [$library->origin(), var_export(Morvik\StandardErrorCapture::isAvailable(), true),
            var_export(Morvik\TimerSignal::isAvailable(), true)];
        $lines[] = implode(' / ', Morvik\Segmenter::empty()->cut('北京'));
        try {
            Morvik\Segmenter::fromDictionary('/nonexistent/dict.txt');
        } catch (Morvik\DictionaryException $e) {
            $lines[] = $e->getMessage();
        }
        try {
            FFI::cdef('int abs(int);');
            $lines[] = 'cdef allowed';
        } catch (FFI\Exception $e) {
            $lines[] = 'cdef refused';
        }
        echo implode("\n", $lines), "\n";
        PHP;

    private const REPORT = "Cannot load the dictionary '/nonexistent/dict.txt': 打开字典文件失败: No such file or directory (os error 2)";

    /** @return list<string> ffi.preload's value: the library's scope and the capture scope */
    private static function ffiPreloadHeaders(): array
    {
        $tool = dirname(__DIR__) . '/tools/ffi_preload_header.php';
        $headers = [];
        foreach (['library' => [], 'capture' => ['--capture']] as $name => $arguments) {
            $run = Support::run(array_merge([PHP_BINARY, $tool], $arguments));
            self::assertSame(0, $run['status'], $run['stderr']);
            $headers[] = $header = Support::temporaryFile($run['stdout'], ".$name.h");
            chmod($header, 0644);
        }
        return $headers;
    }

    /** @return list<string> */
    private static function ffiPreloadOptions(): array
    {
        return ['-d', 'ffi.enable=preload', '-d', 'ffi.preload=' . implode(PATH_SEPARATOR, self::ffiPreloadHeaders())];
    }

    /** @return list<string> */
    private static function opcachePreloadOptions(): array
    {
        $package = dirname(__DIR__);
        if (self::isRoot()) {
            // PHP refuses to preload as root; the preload then runs in a child
            // as nobody, who may not be able to read the source tree (a clone
            // under root's home directory), so it reads a copy.
            [$package] = self::readableCopy($package, \Morvik\Library::locate());
        }
        $options = ['-d', 'opcache.enable=1', '-d', 'opcache.enable_cli=1',
            '-d', "opcache.preload=$package/preload.php"];
        if (self::isRoot()) {
            array_push($options, '-d', 'opcache.preload_user=nobody');
        }
        return $options;
    }

    private static function isRoot(): bool
    {
        if (function_exists('posix_geteuid')) {
            return posix_geteuid() === 0;
        }
        $status = (string) @file_get_contents('/proc/self/status');
        return preg_match('/^Uid:\s+\d+\s+0\s/m', $status) === 1;
    }

    private static function requireOpcache(): void
    {
        $run = Support::run([PHP_BINARY, '-d', 'opcache.enable_cli=1', '-r', 'echo (int) function_exists("opcache_compile_file");']);
        if ($run['stdout'] !== '1') {
            self::markTestSkipped('OPcache is not available');
        }
    }

    /**
     * The header tool writes a header only for a library that loads: a
     * header naming anything else would fail every request of the server.
     *
     * @return iterable<string, array{list<string>, int, string}> arguments, exit status, a piece of the output
     */
    public static function preloadHeaderArguments(): iterable
    {
        yield 'help' => [['--help'], 0, 'usage: '];
        yield 'an unknown option' => [['--lib'], 2, 'usage: '];
        yield 'two libraries' => [['a.so', 'b.so'], 2, 'usage: '];
        yield 'a missing file' => [['/nonexistent/libmorvik_php.so'], 1, 'is not a file'];
        yield 'a file that is no library' => [[__FILE__], 1, 'is not a loadable Morvik library'];
        yield 'a library without the exports' => [['LIBC'], 1, 'is not a loadable Morvik library'];
        yield 'the library' => [['LIBRARY'], 0, '#define FFI_LIB "LIBRARY"'];
    }

    /**
     * @dataProvider preloadHeaderArguments
     * @param list<string> $arguments
     */
    public function testPreloadHeaderToolChecksItsArgument(array $arguments, int $status, string $output): void
    {
        $library = realpath(\Morvik\Library::locate());
        $libc = is_file('/lib/x86_64-linux-gnu/libc.so.6') ? '/lib/x86_64-linux-gnu/libc.so.6' : '/lib/aarch64-linux-gnu/libc.so.6';
        if (in_array('LIBC', $arguments, true) && !is_file($libc)) {
            self::markTestSkipped('no libc of Debian\'s layout');
        }
        $replace = static fn (string $s): string => str_replace(['LIBRARY', 'LIBC'], [$library, $libc], $s);
        $run = Support::run(array_merge([PHP_BINARY, dirname(__DIR__) . '/tools/ffi_preload_header.php'], array_map($replace, $arguments)));
        self::assertSame($status, $run['status'], $run['stdout'] . $run['stderr']);
        self::assertStringContainsString($replace($output), $status === 0 ? $run['stdout'] : $run['stderr']);
        if ($status !== 0 || $arguments === ['--help']) {
            self::assertStringNotContainsString('#define', $run['stdout']);
        }
    }

    public function testFfiPreloadDeclaresTheScopeTheCliUses(): void
    {
        $run = Support::runPhp(self::PROBE, self::ffiPreloadOptions());
        self::assertSame(0, $run['status'], $run['stderr']);
        self::assertSame(['scope MORVIK', 'true', 'true', '北京', self::REPORT, 'cdef allowed'], explode("\n", trim($run['stdout'])));
    }

    public function testPreloadedPackageWorksWhereFfiIsRestricted(): void
    {
        self::requireOpcache();
        $response = $this->request(array_merge(self::opcachePreloadOptions(), self::ffiPreloadOptions()));
        self::assertSame(['scope MORVIK', 'true', 'true', '北京', self::REPORT, 'cdef refused'], explode("\n", trim($response)));
    }

    public function testWithoutPreloadARestrictedServerSaysWhatIsWrong(): void
    {
        $response = $this->request(['-d', 'ffi.enable=preload']);
        self::assertStringContainsString('Morvik\LibraryException', $response);
        self::assertStringContainsString('ffi.enable', $response);
        // The cause and the way out, not a hint about where the file is.
        self::assertStringContainsString('FFI is restricted here', $response);
        self::assertStringContainsString('opcache.preload=', $response);
        self::assertStringNotContainsString('Set ' . \Morvik\Library::ENVIRONMENT_VARIABLE, $response);
    }

    /**
     * As root with opcache.preload_user, PHP refuses FFI::load in
     * preload.php, even for the user root. Requests then bind the library
     * the server was started with, where FFI allows it, or say that FFI is
     * restricted: never the one their cleared environment would lead the
     * package's search to (here the source tree's build/).
     */
    public function testAPreloadThatCannotDeclareTheScopeBindsNoOtherLibrary(): void
    {
        self::requireOpcache();
        if (!self::isRoot()) {
            self::markTestSkipped('PHP refuses FFI::load in the preload only when it starts as root');
        }
        $configured = Support::installedLibrary($this, false);
        $options = ['-d', 'opcache.enable=1', '-d', 'opcache.enable_cli=1', '-d', 'opcache.preload=' . dirname(__DIR__) . '/preload.php',
            '-d', 'opcache.preload_user=root'];
        // FPM's clear_env: the server has the variable, its requests do not.
        $environment = [\Morvik\Library::ENVIRONMENT_VARIABLE => $configured];
        $request = "putenv('" . \Morvik\Library::ENVIRONMENT_VARIABLE . "');";

        $restricted = $this->request(array_merge($options, ['-d', 'ffi.enable=preload']), $environment, $request);
        self::assertStringContainsString('Morvik\LibraryException: FFI is restricted here', $restricted);
        self::assertStringContainsString('opcache.preload_user', $restricted);
        self::assertStringContainsString('ffi.preload', $restricted);

        $allowed = $this->request(array_merge($options, ['-d', 'ffi.enable=true']), $environment, $request);
        self::assertSame([$configured, 'true', 'true', '北京', self::REPORT, 'cdef allowed'], explode("\n", trim($allowed)));
    }

    /** preload.php loads the library itself with FFI::load, which PHP allows when it is not started as root. */
    public function testPreloadScriptLoadsTheLibrary(): void
    {
        self::requireOpcache();
        $package = dirname(__DIR__);
        $library = \Morvik\Library::locate();
        $prefix = [];
        if (self::isRoot()) {
            // As nobody, with a copy of the package and the library that
            // nobody can read wherever the source tree is.
            $prefix = ['runuser', '-u', 'nobody', '--'];
            [$package, $library] = self::readableCopy($package, $library);
        }
        $script = Support::temporaryFile("<?php\nrequire '$package/tests/bootstrap.php';\n" . self::PROBE, '.php');
        chmod($script, 0644);
        $run = Support::run(
            array_merge($prefix, [PHP_BINARY, '-d', 'opcache.enable_cli=1', '-d', "opcache.preload=$package/preload.php",
                '-d', 'ffi.enable=preload', $script]),
            [\Morvik\Library::ENVIRONMENT_VARIABLE => $library],
        );
        self::assertSame(0, $run['status'], $run['stderr']);
        self::assertSame(['scope MORVIK', 'true', 'true', '北京', self::REPORT, 'cdef allowed'], explode("\n", trim($run['stdout'])));
        self::assertStringNotContainsString('Warning', $run['stderr']);
    }

    /**
     * preload.php finds the library's file and the default dictionary once,
     * for every request after: a request reads them from a preloaded class,
     * MORVIK_DICT still coming first.
     */
    public function testPreloadFindsTheDefaultDictionaryOnceForEveryRequest(): void
    {
        self::requireOpcache();
        $package = dirname(__DIR__);
        $library = Support::installedLibrary($this);
        $prefix = [];
        if (self::isRoot()) {
            $prefix = ['runuser', '-u', 'nobody', '--'];
            [$package, $library] = self::readableCopy($package, $library);
            copy(dirname(Support::installedLibrary($this)) . '/dict.mvk', dirname($library) . '/dict.mvk');
            chmod(dirname($library) . '/dict.mvk', 0644);
        }
        $dictionary = realpath(dirname($library) . '/dict.mvk');
        $script = Support::temporaryFile("<?php\nrequire '$package/tests/bootstrap.php';\n" . <<<'PHP'
            $found = Morvik\Library::FOUND_AT_START;
            echo $found::LIBRARY_FILE, "\n", $found::DEFAULT_DICTIONARY, "\n",
                Morvik\Segmenter::defaultDictionaryPath(), "\n",
                implode(' / ', Morvik\Segmenter::withDefaultDictionary()->cut('我来到北京清华大学')), "\n";
            PHP, '.php');
        chmod($script, 0644);
        foreach (['' => $dictionary, '/elsewhere/dict.txt' => '/elsewhere/dict.txt'] as $fromEnvironment => $expected) {
            $run = Support::run(
                array_merge($prefix, [PHP_BINARY, '-d', 'opcache.enable_cli=1', '-d', "opcache.preload=$package/preload.php",
                    '-d', 'ffi.enable=preload', '-r', $fromEnvironment === '' ? "require '$script';"
                        : "echo Morvik\\Segmenter::defaultDictionaryPath(), \"\\n\";"]),
                [\Morvik\Library::ENVIRONMENT_VARIABLE => $library, 'MORVIK_DICT' => $fromEnvironment],
            );
            self::assertSame(0, $run['status'], $run['stderr']);
            self::assertStringNotContainsString('Warning', $run['stderr']);
            if ($fromEnvironment === '') {
                self::assertSame([realpath($library), $dictionary, $dictionary, '我 / 来到 / 北京 / 清华大学'],
                    explode("\n", trim($run['stdout'])));
            } else {
                self::assertSame($expected, trim($run['stdout']));
            }
        }
    }

    /**
     * A server preloads the library from its install directory and clears
     * the environment (as FPM does): the default dictionary is the dict.mvk
     * beside the preloaded file, not beside whatever library the package's
     * own search would find (here the source tree's build/).
     *
     * @return array<string, array{string, array<string, string>, bool}>
     */
    public static function preloadedInstalls(): array
    {
        return [
            // FFI_LIB of the ffi.preload header names the file.
            'absolute FFI_LIB' => ['absolute', [], false],
            // FFI_LIB is the bare name, found by the loader: the mapped file tells.
            'bare FFI_LIB on the loader path' => ['bare', ['LD_LIBRARY_PATH' => 'INSTALL'], false],
            // A new library renamed over the running one: its mapping is "(deleted)".
            'bare FFI_LIB, library since replaced' => ['bare', ['LD_LIBRARY_PATH' => 'INSTALL'], true],
        ];
    }

    /**
     * @dataProvider preloadedInstalls
     * @param array<string, string> $environment
     */
    public function testDefaultDictionaryIsTheCompiledOneBesideThePreloadedLibrary(string $libraryName, array $environment, bool $replaced): void
    {
        if (!is_readable('/proc/self/maps')) {
            self::markTestSkipped('the mapped library is read from /proc');
        }
        $library = Support::installedLibrary($this);
        $install = dirname($library);
        $lib = $libraryName === 'absolute' ? $library : basename($library);
        $header = Support::temporaryFile(\Morvik\Library::preloadHeader($lib), '.h');
        $environment = array_map(static fn (string $v): string => str_replace('INSTALL', $install, $v), $environment);
        $run = Support::runPhp(
            ($replaced ? 'copy(' . var_export($library, true) . ', ' . var_export("$library.new", true) . ');'
                . ' rename(' . var_export("$library.new", true) . ', ' . var_export($library, true) . ');' : '')
                . 'echo Morvik\Segmenter::defaultDictionaryPath(), "\n",'
                . ' implode(" / ", Morvik\Segmenter::withDefaultDictionary()->cut("我来到北京清华大学")), "\n";',
            ['-d', 'ffi.enable=preload', '-d', "ffi.preload=$header"],
            // No hint from the environment, as in an FPM worker.
            $environment + [\Morvik\Library::ENVIRONMENT_VARIABLE => '', 'MORVIK_DICT' => ''],
        );
        self::assertSame(0, $run['status'], $run['stderr']);
        self::assertSame([realpath("$install/dict.mvk"), '我 / 来到 / 北京 / 清华大学'], explode("\n", trim($run['stdout'])));
    }

    /**
     * The package's run-time files and the library, copied into a new
     * directory that everyone can read.
     *
     * @return array{string, string} the package's copy and the library's
     */
    private static function readableCopy(string $package, string $library): array
    {
        $root = sys_get_temp_dir() . '/morvik-preload-' . bin2hex(random_bytes(6));
        $files = ['preload.php', 'morvik_ffi.h', 'tests/bootstrap.php', 'tests/Support.php'];
        foreach (glob($package . '/src/*.php') ?: [] as $class) {
            $files[] = 'src/' . basename($class);
        }
        foreach ($files as $file) {
            @mkdir(dirname("$root/php/$file"), 0755, true);
            copy("$package/$file", "$root/php/$file");
        }
        copy($library, "$root/" . basename($library));
        chmod($root, 0755);
        chmod("$root/php", 0755);
        register_shutdown_function(static fn () => exec('rm -rf ' . escapeshellarg($root)));
        return ["$root/php", "$root/" . basename($library)];
    }

    /**
     * Starts PHP's built-in web server with $options, asks it to run the
     * probe once (after $before), and stops it. The server's environment
     * is this process's, with MORVIK_LIBRARY set to the library under test
     * unless $environment says otherwise.
     *
     * @param list<string> $options
     * @param array<string, string> $environment
     */
    private function request(array $options, array $environment = [], string $before = ''): string
    {
        $router = Support::phpScript('header("Content-Type: text/plain"); ' . $before . ' try {' . self::PROBE . '} catch (Throwable $e) { echo get_class($e), ": ", $e->getMessage(); }');
        for ($attempt = 0; $attempt < 5; ++$attempt) {
            $port = random_int(20000, 60000);
            $command = array_merge([PHP_BINARY], $options, ['-S', "127.0.0.1:$port", $router]);
            $serverEnvironment = $environment + [\Morvik\Library::ENVIRONMENT_VARIABLE => \Morvik\Library::locate()] + getenv();
            $log = Support::temporaryFile('', '.log');
            $server = proc_open($command, [0 => ['file', '/dev/null', 'r'], 1 => ['file', $log, 'w'], 2 => ['file', $log, 'a']], $pipes, null, $serverEnvironment);
            self::assertIsResource($server);
            try {
                $deadline = microtime(true) + 10;
                while (microtime(true) < $deadline && proc_get_status($server)['running']) {
                    $response = @file_get_contents("http://127.0.0.1:$port/");
                    if ($response !== false) {
                        return $response;
                    }
                    usleep(50_000);
                }
            } finally {
                proc_terminate($server);
                proc_close($server);
            }
        }
        self::fail('the built-in web server did not answer: ' . file_get_contents($log));
    }
}
