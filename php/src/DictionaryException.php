<?php

declare(strict_types=1);

namespace Morvik;

/**
 * A dictionary file that cannot be loaded. The reason is one of the REASON_
 * constants. For a file that opens but does not load, the package reads it
 * again to find the first bad line (getBadLine(), and in the message). The
 * report is what the library wrote on standard error, when it could be
 * captured (see StandardErrorCapture: not on Windows, in ZTS builds or
 * without descriptor 2); it is written to standard error all the same.
 */
final class DictionaryException extends \RuntimeException
{
    /** The path has a zero byte or is not UTF-8. */
    public const REASON_PATH = 'path';
    /** The file does not exist or cannot be opened or read. */
    public const REASON_OPEN = 'open';
    /** The file was read but is not a valid dictionary (or not UTF-8). */
    public const REASON_CONTENT = 'content';

    /** The library's fixed messages, by reason. */
    private const LIBRARY_MESSAGES = [
        self::REASON_PATH => '字典文件路径错误',
        self::REASON_OPEN => '打开字典文件失败',
        self::REASON_CONTENT => '加载字典文件失败',
    ];

    public function __construct(
        private readonly string $path,
        private readonly string $reason,
        private readonly string $cause,
        private readonly ?string $report = null,
        private readonly ?DictionaryFault $fault = null,
    ) {
        $where = $fault === null ? '' : ' (' . $fault->describe() . ')';
        parent::__construct("Cannot load the dictionary '" . self::printable($path) . "': $cause$where");
    }

    /**
     * The failure as the library reported it, or null when it says nothing
     * known. A directory opens on some systems and fails only when read,
     * which the library reports as a load failure: here it is one that
     * cannot be opened, as diagnose() says.
     */
    public static function fromReport(string $path, string $report): ?self
    {
        foreach (explode("\n", $report) as $line) {
            foreach (self::LIBRARY_MESSAGES as $reason => $message) {
                if (str_starts_with($line, $message . ': ')) {
                    if ($reason === self::REASON_CONTENT && is_dir($path)) {
                        return new self($path, self::REASON_OPEN, rtrim($line), $report);
                    }
                    $fault = $reason === self::REASON_CONTENT ? DictionaryFault::find($path) : null;
                    return new self($path, $reason, rtrim($line), $report, $fault);
                }
            }
        }
        return null;
    }

    /**
     * The failure told from the outside, for when the library's report could
     * not be captured: the path and the file are checked here, and a file
     * that opens but does not load is read for its first bad line.
     */
    public static function diagnose(string $path): self
    {
        $problem = self::pathProblem($path);
        if ($problem !== null) {
            return new self($path, self::REASON_PATH, $problem);
        }
        // Told by checks that raise no warning, which a framework's error
        // handler would turn into an exception in place of this one.
        if (is_dir($path)) {
            return new self($path, self::REASON_OPEN, 'it is a directory');
        }
        if (!file_exists($path)) {
            return new self($path, self::REASON_OPEN, is_link($path) ? 'it is a link to nothing' : 'No such file or directory');
        }
        if (!is_readable($path)) {
            return new self($path, self::REASON_OPEN, 'Permission denied');
        }
        return new self(
            $path,
            self::REASON_CONTENT,
            'the file is not a valid dictionary',
            null,
            DictionaryFault::find($path),
        );
    }

    /** Why the library would refuse the path before opening it, or null. */
    public static function pathProblem(string $path): ?string
    {
        if (str_contains($path, "\0")) {
            return 'the path contains a zero byte';
        }
        if (preg_match('//u', $path) !== 1) {
            return 'the path is not UTF-8';
        }
        return null;
    }

    public function getPath(): string
    {
        return $this->path;
    }

    /** One of the REASON_ constants. */
    public function getReason(): string
    {
        return $this->reason;
    }

    /** The cause in words, as in the message. */
    public function getCause(): string
    {
        return $this->cause;
    }

    /** The number of the first line the library refuses, when it was found. */
    public function getBadLine(): ?int
    {
        return $this->fault?->line;
    }

    /** What the library wrote on standard error, if it was captured. */
    public function getReport(): ?string
    {
        return $this->report;
    }

    private static function printable(string $path): string
    {
        $path = str_replace("\0", '\0', $path);
        if (preg_match('//u', $path) === 1) {
            return $path;
        }
        return preg_replace_callback('/[\x80-\xFF]/', static fn (array $m): string => sprintf('\\x%02X', ord($m[0])), $path)
            ?? $path;
    }
}
