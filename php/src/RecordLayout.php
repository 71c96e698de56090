<?php

declare(strict_types=1);

namespace Morvik;

use FFI;
use FFI\CData;

/**
 * Reads the library's result arrays as arrays of 64-bit words.
 *
 * Every field of the result records is a pointer or a uint64_t (the bool of
 * CMorvikStr sits in a padded word of its own), so an array of records can
 * be read through one uint64_t* and one char** view: element access then
 * gives plain integers and pointers, instead of a PHP object for every
 * record, which is what copying a long list out would otherwise spend most
 * on. The
 * positions are taken from FFI's own view of the declarations.
 *
 * @internal
 */
final class RecordLayout
{
    private static ?self $layout = null;

    private function __construct(
        /** uint64_t * and char *, for casts of the arrays. */
        public readonly \FFI\CType $integerPointer,
        public readonly \FFI\CType $charPointerPointer,
        /** 64-bit words per CMorvikStr, CMorvikToken and CMorvikTag. */
        public readonly int $strWords,
        public readonly int $tokenWords,
        public readonly int $tagWords,
        /** Word positions of fields inside their record. */
        public readonly int $strData,
        public readonly int $strLen,
        public readonly int $tokenData,
        public readonly int $tokenLen,
        public readonly int $tokenStart,
        public readonly int $tokenEnd,
        public readonly int $tagWordData,
        public readonly int $tagWordLen,
        public readonly int $tagTagData,
        public readonly int $tagTagLen,
    ) {
    }

    public static function of(FFI $ffi): self
    {
        return self::$layout ??= self::read($ffi);
    }

    /** The array as uint64_t values, for lengths and offsets. */
    public function integers(FFI $ffi, CData $array): CData
    {
        return $ffi->cast($this->integerPointer, $array);
    }

    /**
     * The array as pointers, for the strings' bytes. (Cast to a type kept
     * here: PHP 8.2 leaks memory on every element read through a cast to a
     * type given as a string.)
     */
    public function pointers(FFI $ffi, CData $array): CData
    {
        return $ffi->cast($this->charPointerPointer, $array);
    }

    private static function read(FFI $ffi): self
    {
        $word = static fn (int $bytes): int => intdiv($bytes, 8);
        $str = $ffi->type('CMorvikStr');
        $token = $ffi->type('CMorvikToken');
        $tag = $ffi->type('CMorvikTag');
        $data = $word($str->getStructFieldOffset('data'));
        $len = $word($str->getStructFieldOffset('len'));
        $tokenWord = $word($token->getStructFieldOffset('word'));
        $tagWord = $word($tag->getStructFieldOffset('word'));
        $tagTag = $word($tag->getStructFieldOffset('tag'));
        return new self(
            $ffi->type('uint64_t *'),
            $ffi->type('char **'),
            $word(FFI::sizeof($str)),
            $word(FFI::sizeof($token)),
            $word(FFI::sizeof($tag)),
            $data,
            $len,
            $tokenWord + $data,
            $tokenWord + $len,
            $word($token->getStructFieldOffset('start')),
            $word($token->getStructFieldOffset('end')),
            $tagWord + $data,
            $tagWord + $len,
            $tagTag + $data,
            $tagTag + $len,
        );
    }
}
