<?php

// Runs the examples of README.md and writes what each prints into the
// output block after it, for when the default dictionary or the library's
// results change. Review the diff: the outputs are the documentation.
//
//   php tools/update_readme_examples.php

declare(strict_types=1);

require __DIR__ . '/../tests/bootstrap.php';

use Morvik\Tests\ReadmeExamples;

file_put_contents(ReadmeExamples::path(), ReadmeExamples::refreshed());
echo 'updated ', ReadmeExamples::path(), "\n";
