<?php

declare(strict_types=1);

namespace Morvik;

/** The Morvik shared library cannot be found or loaded through FFI. */
final class LibraryException extends \RuntimeException
{
}
