#!/usr/bin/env bash
# Instructions per input byte of each cut and of ICU's word BreakIterator
# (over UTF-16, and through a UText),
# counted by cachegrind over one line-by-line pass of cut_driver, less a dry
# pass that loads everything but cuts nothing. Counts repeat from run to run,
# unlike times on a shared machine.
#   bench/instructions_per_byte.sh [BUILD_DIR] [TEXT]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
TEXT="${2:-$ROOT/../shared/data/eval/pku_test.utf8}"
DRIVER="$BUILD/bench/cut_driver"
[ -x "$DRIVER" ] || { echo "no $DRIVER: build the cut_driver target first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }

# Instructions of one run of the driver with the given arguments.
count() {
    local out
    out="$(mktemp)"
    valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null "$DRIVER" "$@" \
        2>"$out" >/dev/null
    sed -n 's/.*I *refs: *//p' "$out" | tr -d ,
    rm -f "$out"
}

bytes="$("$DRIVER" icu "$TEXT" --dry | awk '{print $2}')"
printf '%-8s %12s\n' mode "instr/byte"
for mode in icu icu_utext hmm no_hmm full search tag tokenize tokenize_search; do
    full="$(count "$mode" "$TEXT")"
    dry="$(count "$mode" "$TEXT" --dry)"
    awk -v m="$mode" -v f="$full" -v d="$dry" -v b="$bytes" 'BEGIN { printf "%-8s %12.1f\n", m, (f - d) / b }'
done
