<?php

declare(strict_types=1);

namespace Morvik;

/**
 * The first line of a dictionary text that the library refuses, and why:
 * read again in PHP once a load has failed, since the library's report
 * names only the kind of failure.
 */
final class DictionaryFault
{
    /**
     * The longest line the loader takes, far above any entry; reading no
     * more than that also keeps within memory_limit.
     */
    private const LONGEST_LINE = 4 * 1024 * 1024;

    /** Unicode White_Space, which separates the fields of a line. */
    private const WHITE_SPACE = '/[\x{9}-\x{D}\x{20}\x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}]+/u';

    private const LARGEST_FREQUENCY = '18446744073709551615';

    private function __construct(
        public readonly int $line,
        public readonly string $problem,
    ) {
    }

    /** The first bad line of the file, or null when none is found (or it cannot be read). */
    public static function find(string $path): ?self
    {
        // Checked first: opening a directory can succeed, and then reading
        // it raises a notice.
        if (is_dir($path) || !is_readable($path)) {
            return null;
        }
        $handle = fopen($path, 'rb');
        if ($handle === false) {
            return null;
        }
        try {
            // fgets keeps a byte for its terminating zero; one more shows a
            // line that goes on past the limit.
            for ($number = 1; ($line = fgets($handle, self::LONGEST_LINE + 3)) !== false; ++$number) {
                if (\strlen(rtrim($line, "\n")) > self::LONGEST_LINE) {
                    return new self($number, 'longer than ' . (self::LONGEST_LINE >> 20) . ' MiB');
                }
                if ($number === 1 && str_starts_with($line, "\u{FEFF}")) {
                    $line = substr($line, 3);
                }
                $problem = self::problem($line);
                if ($problem !== null) {
                    return new self($number, $problem);
                }
            }
            return null;
        } finally {
            fclose($handle);
        }
    }

    /** "line N: what is wrong" */
    public function describe(): string
    {
        return "line {$this->line}: {$this->problem}";
    }

    private static function problem(string $line): ?string
    {
        if (preg_match('//u', $line) !== 1) {
            return 'not valid UTF-8';
        }
        $fields = preg_split(self::WHITE_SPACE, $line, 3, PREG_SPLIT_NO_EMPTY) ?: [];
        if (\count($fields) < 2) {
            return null;
        }
        [$word, $frequency] = $fields;
        $frequency = preg_split(self::WHITE_SPACE, $frequency, 2)[0] ?? $frequency;
        $digits = str_starts_with($frequency, '+') ? substr($frequency, 1) : $frequency;
        $why = match (true) {
            $digits === '' => 'cannot parse integer from empty string',
            preg_match('/^[0-9]+$/', $digits) !== 1 => 'invalid digit found in string',
            self::tooLarge($digits) => 'number too large to fit in target type',
            default => null,
        };
        return $why === null
            ? null
            : "the frequency of $word is not a whole number from 0 to " . self::LARGEST_FREQUENCY . " ($why)";
    }

    private static function tooLarge(string $digits): bool
    {
        $digits = ltrim($digits, '0');
        $limit = self::LARGEST_FREQUENCY;
        return \strlen($digits) > \strlen($limit) || (\strlen($digits) === \strlen($limit) && strcmp($digits, $limit) > 0);
    }
}
