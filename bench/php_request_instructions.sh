#!/bin/sh
# Instructions a PHP request costs, counted by callgrind in the PHP CLI: the
# request of bench/php_request/request.php (create a segmenter with the
# default dictionary, cut 1 KB, free it) against intl's word BreakIterator.
# Each kind runs once and eleven times in one process; the difference over
# ten is a request in a warm process, and one run less an empty script is
# the first request, which also loads the library (FFI::cdef and dlopen:
# what PHP-FPM without preloading pays on every request).
#
#   bench/php_request_instructions.sh [BUILD_DIR]      (default: build)
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
text=$(mktemp /tmp/morvik-text.XXXXXX)
trap 'rm -f "$text"' EXIT INT TERM
sample=$repo/../shared/data/eval/pku_test.utf8
php "$repo/bench/php_request/sample_text.php" "$sample" > "$text"

# instructions KIND LOOPS
instructions() {
    MORVIK_LIBRARY=$build/libmorvik_php.so MORVIK_DICT='' MORVIK_BENCH_TEXT=$text \
        MORVIK_BENCH_PACKAGE=$repo/php MORVIK_BENCH_KIND=$1 MORVIK_BENCH_LOOPS=$2 \
        valgrind --tool=callgrind --callgrind-out-file=/dev/null \
        php "$repo/bench/php_request/request.php" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

empty=$(instructions empty 1)
echo "php, empty script: $empty instructions"
for kind in morvik intl; do
    once=$(instructions "$kind" 1)
    eleven=$(instructions "$kind" 11)
    echo "$kind: a request in a warm process $(( (eleven - once) / 10 )), the first request $(( once - empty ))"
done
