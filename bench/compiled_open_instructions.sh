#!/bin/sh
# Instructions that morvik_with_dict costs over the compiled default
# dictionary, counted by callgrind in bench/reopen_dict.c: the first open in
# a process, and an open of the same file again after the first segmenter
# was freed (the count of two rounds less that of one). Cuts are not
# counted.
#
#   bench/compiled_open_instructions.sh [BUILD_DIR]      (default: build)
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)

# instructions ROUNDS
instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect=morvik_with_dict \
        "$build/bench/reopen_dict" "$build/dict.mvk" "$1" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

one=$(instructions 1)
two=$(instructions 2)
echo "morvik_with_dict(dict.mvk): the first open $one instructions, a repeat open $(( two - one ))"
