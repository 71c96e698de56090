<?php

// Prints the text the PHP request benchmarks cut: the first 1 KB (cut at a
// character boundary) of the file given, news sentences as a rule, else of
// a few sentences repeated.

declare(strict_types=1);

$file = $argv[1] ?? '';
$text = is_file($file) ? (string) file_get_contents($file, false, null, 0, 4096)
    : str_repeat('我来到北京清华大学，他来到了网易杭研大厦。小明硕士毕业于中国科学院计算所。', 20);
echo mb_strcut($text, 0, 1024, 'UTF-8');
