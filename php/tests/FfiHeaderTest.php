<?php

declare(strict_types=1);

namespace Morvik\Tests;

use Morvik\FfiHeader;
use Morvik\Library;
use PHPUnit\Framework\TestCase;

/**
 * morvik_ffi.h, which the package ships, must be what the sync tool makes
 * from the C header, and declare what it declares. When this fails after a
 * change of interface/morvik.h, run php tools/sync_ffi_header.php and bind
 * what changed.
 */
final class FfiHeaderTest extends TestCase
{
    private const EXPORTS = [
        'morvik_empty', 'morvik_with_dict', 'morvik_load_dict', 'morvik_free',
        'morvik_cut', 'morvik_cut_all', 'morvik_words_free', 'morvik_str_free',
        'morvik_cut_for_search', 'morvik_tokenize', 'morvik_tokens_free',
        'morvik_tag', 'morvik_tags_free', 'morvik_suggest_freq', 'morvik_add_word',
        'morvik_tfidf_new', 'morvik_tfidf_free', 'morvik_tfidf_extract', 'morvik_textrank_extract',
    ];

    private static function cHeaderPath(): string
    {
        return dirname(__DIR__, 2) . '/interface/morvik.h';
    }

    private static function cHeader(): string
    {
        if (!is_file(self::cHeaderPath())) {
            self::markTestSkipped('the C sources are not next to the package');
        }
        return (string) file_get_contents(self::cHeaderPath());
    }

    /** @return list<string> */
    private static function cDeclarations(): array
    {
        $block = FfiHeader::block(self::cHeader());
        self::assertNotNull($block, 'the FFI markers of morvik.h');
        return FfiHeader::declarations($block);
    }

    /** Comments too: they are the interface's documentation for PHP users. */
    public function testShippedHeaderIsWhatTheSyncToolMakes(): void
    {
        self::assertSame(FfiHeader::shipped(self::cHeader()), Library::declarations());
    }

    public function testShippedHeaderDeclaresWhatTheCHeaderDeclares(): void
    {
        self::assertSame(self::cDeclarations(), FfiHeader::declarations(Library::declarations()));
    }

    public function testTheNineteenExportsAreDeclared(): void
    {
        $declared = FfiHeader::functionNames(Library::declarations());
        sort($declared);
        $expected = self::EXPORTS;
        sort($expected);
        self::assertSame($expected, $declared);
    }

    public function testRecordLayoutsAgreeWithTheCHeader(): void
    {
        // The records alone: functions would be looked up in no library.
        $typedefs = static fn (array $declarations): string => implode("\n", array_filter(
            $declarations,
            static fn (string $d): bool => str_starts_with($d, 'typedef'),
        ));
        $ours = \FFI::cdef($typedefs(FfiHeader::declarations(Library::declarations())));
        $theirs = \FFI::cdef($typedefs(self::cDeclarations()));
        $records = [
            'CMorvikStr' => 24, 'CMorvikWords' => 16, 'CMorvikToken' => 40,
            'CMorvikTokens' => 16, 'CMorvikTag' => 48, 'CMorvikTags' => 16,
        ];
        foreach ($records as $name => $size) {
            $type = $ours->type($name);
            self::assertSame($size, \FFI::sizeof($type), "size of $name on a 64-bit system");
            $reference = $theirs->type($name);
            self::assertSame($reference->getStructFieldNames(), $type->getStructFieldNames(), $name);
            foreach ($type->getStructFieldNames() as $field) {
                self::assertSame($reference->getStructFieldOffset($field), $type->getStructFieldOffset($field), "$name.$field");
                self::assertSame(
                    $reference->getStructFieldType($field)->getKind(),
                    $type->getStructFieldType($field)->getKind(),
                    "$name.$field",
                );
            }
        }
    }

    public function testEveryDeclaredFunctionIsExportedByTheLibrary(): void
    {
        // FFI resolves every declared function when it binds the library.
        $ffi = \FFI::cdef(Library::declarations(), Library::locate());
        self::assertInstanceOf(\FFI::class, $ffi);
    }

    public function testTheShippedHeaderNeedsNoPreprocessor(): void
    {
        self::assertDoesNotMatchRegularExpression('/^\s*#/m', Library::declarations());
    }
}
