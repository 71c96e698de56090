<?php

declare(strict_types=1);

namespace Morvik\Tests;

use Morvik\Library;
use PHPUnit\Framework\TestCase;

/**
 * Every method, the failure paths and every way a segmenter ends, run under
 * Valgrind's memcheck: no block of the library may be lost, and no freed
 * memory read or freed twice. PHP's own allocator is turned off so that
 * memcheck sees PHP's memory as well, and the library is its plain-malloc
 * build (morvik_php_plain), whose every returned block is a malloc block:
 * in the shipped allocator's slabs a lost block would go unseen.
 */
final class MemoryCheckTest extends TestCase
{
    private const SCRIPT = <<<'PHP'
        use Morvik\Segmenter;

        $text = "我来到北京清华大学研究生命起源\0\xFF，中国科学院的研究生。";
        $kept = Segmenter::fromDictionary(%s);   // freed at shutdown
        foreach ([Segmenter::fromDictionary(%s), Segmenter::empty()] as $segmenter) {
            $segmenter->cut($text);
            $segmenter->cut($text, false);
            $segmenter->cut('');
            $segmenter->cutAll($text);
            $segmenter->cutForSearch($text);
            $segmenter->tokenize($text);
            $segmenter->tokenize($text, true);
            $segmenter->tag($text);
            $segmenter->suggestFrequency('研究生命');
            $segmenter->addWord('生命起源', null, 'n');
            $segmenter->addWord('起源', 5);
            $segmenter->extractKeywords($text, 3);
            $segmenter->extractKeywords($text, 3, ['n', 'nt']);
            $segmenter->extractKeywordsTextRank($text, 3, ['n']);
            $segmenter->loadDictionary(%s);
            try {
                $segmenter->loadDictionary('/nonexistent/dict.txt');
            } catch (Morvik\DictionaryException) {
            }
            try {
                clone $segmenter;
            } catch (LogicException) {
            }
        }
        $closed = Segmenter::empty();
        $closed->extractKeywords($text);
        $closed->close();
        try {
            $closed->cut($text);
        } catch (LogicException) {
        }
        $kept->extractKeywords($text);
        try {
            Segmenter::fromDictionary('/nonexistent/dict.txt');
        } catch (Morvik\DictionaryException) {
        }
        echo "done\n";
        PHP;

    /** Names the plain-malloc build of the library; else it is looked for beside the library under test. */
    private const PLAIN_LIBRARY_VARIABLE = 'MORVIK_PLAIN_LIBRARY';

    public function testNothingIsLostOrFreedTwice(): void
    {
        $valgrind = trim((string) shell_exec('command -v valgrind 2>/dev/null'));
        if ($valgrind === '') {
            self::markTestSkipped('valgrind is not installed');
        }
        $library = $this->plainLibrary();
        $dictionary = var_export(Support::smallDictionary(), true);
        $code = sprintf(self::SCRIPT, $dictionary, $dictionary, $dictionary);
        $run = Support::runPhp(
            $code,
            [],
            ['USE_ZEND_ALLOC' => '0', 'ZEND_DONT_UNLOAD_MODULES' => '1', Library::ENVIRONMENT_VARIABLE => $library],
            [$valgrind, '--leak-check=full', '--errors-for-leak-kinds=definite,indirect', '--error-exitcode=99', '-q'],
        );
        self::assertSame("done\n", $run['stdout'], $run['stderr']);
        self::assertSame(0, $run['status'], $run['stderr']);
    }

    private function plainLibrary(): string
    {
        $named = getenv(self::PLAIN_LIBRARY_VARIABLE);
        if ($named !== false && $named !== '') {
            self::assertFileExists($named, self::PLAIN_LIBRARY_VARIABLE . ' names no file');
            return $named;
        }
        $built = Library::locate();
        $beside = dirname($built) . '/' . str_replace('morvik_php', 'morvik_php_plain', basename($built));
        if (!is_file($beside)) {
            self::markTestSkipped("no plain-malloc build of the library at $beside (the target morvik_php_plain, "
                . 'built with the tests); ' . self::PLAIN_LIBRARY_VARIABLE . ' may name one');
        }
        return $beside;
    }
}
