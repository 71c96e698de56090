<?php

declare(strict_types=1);

namespace Morvik;

/**
 * Reads C declarations the way the binding compares them: the FFI block of
 * the C header, and the declarations of a text stripped of comments and
 * with white space made uniform.
 *
 * @internal used by the header sync tool and the tests
 */
final class FfiHeader
{
    public const BEGIN = '/* MORVIK-FFI-BEGIN */';
    public const END = '/* MORVIK-FFI-END */';

    /** The text between the FFI markers, or null without them. */
    public static function block(string $header): ?string
    {
        $begin = strpos($header, self::BEGIN);
        $end = strpos($header, self::END);
        if ($begin === false || $end === false || $end < $begin) {
            return null;
        }
        $start = $begin + strlen(self::BEGIN);
        return substr($header, $start, $end - $start);
    }

    /**
     * morvik_ffi.h as the package ships it, made from the C header's text:
     * a comment, then the FFI block. Null when the header has no block.
     */
    public static function shipped(string $header): ?string
    {
        $block = self::block($header);
        if ($block === null) {
            return null;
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
        return $preamble . "\n" . trim($block, "\n") . "\n";
    }

    /**
     * The declarations, one per array entry, each ending in ";", without
     * comments, with runs of white space made one space and no space next
     * to punctuation.
     *
     * @return list<string>
     */
    public static function declarations(string $code): array
    {
        $code = preg_replace('~/\*.*?\*/~s', ' ', $code) ?? $code;
        $code = preg_replace('~//[^\n]*~', ' ', $code) ?? $code;
        $code = preg_replace('/\s+/', ' ', $code) ?? $code;
        $code = preg_replace('/ ?([(){};,*\[\]]) ?/', '$1', $code) ?? $code;
        $declarations = [];
        $depth = 0;
        $current = '';
        foreach (str_split(trim($code)) as $char) {
            $current .= $char;
            if ($char === '{') {
                ++$depth;
            } elseif ($char === '}') {
                --$depth;
            } elseif ($char === ';' && $depth === 0) {
                $declarations[] = trim($current);
                $current = '';
            }
        }
        if (trim($current) !== '') {
            $declarations[] = trim($current);
        }
        return $declarations;
    }

    /**
     * The names of the functions declared, in order.
     *
     * @return list<string>
     */
    public static function functionNames(string $code): array
    {
        $names = [];
        foreach (self::declarations($code) as $declaration) {
            if (str_starts_with($declaration, 'typedef')) {
                continue;
            }
            if (preg_match('/([A-Za-z_][A-Za-z0-9_]*)\(/', $declaration, $m) === 1) {
                $names[] = $m[1];
            }
        }
        return $names;
    }
}
