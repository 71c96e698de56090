#!/usr/bin/env bash
# Runs every fuzz target of a build for a bounded time.
#
#   tests/fuzz/run_fuzzers.sh BUILD_DIR SECONDS [LIBFUZZER FLAGS...]
#
# BUILD_DIR is a build configured with -DMORVIK_FUZZ=ON (see
# tests/fuzz/CMakeLists.txt). Each target first replays the inputs of
# tests/fuzz/corpus/<target>/ (if any: the checked-in inputs of what
# earlier runs found), then fuzzes for SECONDS with the corpus
# BUILD_DIR/fuzz-corpus/<target>/ (kept between runs, so that later runs
# start where earlier ones stopped), the checked-in inputs and the
# generated seeds.
# Extra flags go to every target, e.g. -jobs=4 -workers=4 for a long run.
# Logs: BUILD_DIR/fuzz-logs/<target>.log; inputs that fail:
# BUILD_DIR/fuzz-artifacts/. Exits non-zero if any target failed.
set -euo pipefail

[ $# -ge 2 ] || { sed -n '2,16p' "$0" >&2; exit 2; }
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
BUILD="$(cd "$1" && pwd)"
SECONDS_EACH="$2"
shift 2

# Longest input per target: texts and dictionaries of a few kilobytes reach
# every rule; longer ones only slow the search down.
declare -A MAX_LEN=([fuzz_text_exports]=4096 [fuzz_dict_load]=8192 [fuzz_add_word]=2048 [fuzz_compiled_load]=65536)

SEEDS="$BUILD/fuzz-seeds"
python3 "$HERE/make_seeds.py" "$SEEDS"
mkdir -p "$BUILD/fuzz-logs" "$BUILD/fuzz-artifacts"

failed=()
for target in fuzz_text_exports fuzz_dict_load fuzz_add_word fuzz_compiled_load; do
    binary="$BUILD/tests/fuzz/$target"
    log="$BUILD/fuzz-logs/$target.log"
    [ -x "$binary" ] || { echo "fuzz: $binary is missing" >&2; failed+=("$target (not built)"); continue; }
    : >"$log"

    found="$HERE/corpus/$target"
    seeds=("$SEEDS/$target")
    if [ -d "$found" ] && [ -n "$(ls -A "$found")" ]; then
        if ! "$binary" "$found"/* >>"$log" 2>&1; then
            echo "fuzz: $target fails on a checked-in input (log: $log)" >&2
            tail -n 60 "$log" >&2
            failed+=("$target (checked-in input)")
            continue
        fi
        # libFuzzer writes new inputs into its first corpus directory only,
        # so the checked-in one, given after it, is read and never written.
        seeds=("$found" "$SEEDS/$target")
    fi

    corpus="$BUILD/fuzz-corpus/$target"
    mkdir -p "$corpus"
    # -close_fd_mask=2: the library's reports of bad dictionaries stay out
    # of the log; sanitizer reports and the targets' own failure messages
    # still come through.
    if "$binary" -max_total_time="$SECONDS_EACH" -max_len="${MAX_LEN[$target]}" \
        -timeout=30 -rss_limit_mb=2560 -close_fd_mask=2 -print_final_stats=1 \
        -dict="$SEEDS/$target.tokens" -artifact_prefix="$BUILD/fuzz-artifacts/$target-" \
        "$@" "$corpus" "${seeds[@]}" >>"$log" 2>&1; then
        # The final statistics, or in -fork mode the last status line.
        runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
        [ -n "$runs" ] || runs="$(sed -n 's/^#\([0-9]*\): cov:.*/\1/p' "$log" | tail -n 1)"
        echo "fuzz: $target: ${runs:-?} runs in ${SECONDS_EACH}s, corpus $(ls "$corpus" | wc -l) inputs"
    else
        echo "fuzz: $target FAILED (log: $log)" >&2
        grep -E -A 12 'fuzz check failed|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error' "$log" |
            head -n 60 >&2 || tail -n 60 "$log" >&2
        grep -E 'Test unit written to' "$log" >&2 || true
        failed+=("$target")
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzz: failed: ${failed[*]}" >&2
    exit 1
fi
