#!/bin/sh
# Checks how ./run picks between starting the tool and building it, on a
# fake build tree with a fake cmake: run_script.sh RUN WORK_DIR
set -eu
run=$1 work=$2
rm -rf "$work" && mkdir -p "$work/bin" "$work/build/cli"
status=0
fail() { echo "FAIL: $*"; status=1; }

# A cmake that only notes that it was asked.
cat >"$work/bin/cmake" <<EOT
#!/bin/sh
echo called >>"$work/cmake-calls"
exit 1
EOT
printf '#!/bin/sh\necho "fake morvik $*"\n' >"$work/build/cli/morvik"
chmod +x "$work/bin/cmake" "$work/build/cli/morvik"
PATH="$work/bin:$PATH"
export PATH

# Built after every source change: the tool starts at once, nothing is built
# or logged.
touch "$work/build/.run-tool-stamp"
out=$(MORVIK_BUILD_DIR="$work/build" "$run" cut x 2>&1) || fail "up-to-date run failed: $out"
[ "$out" = "fake morvik cut --text x" ] || fail "up-to-date run printed: $out"
[ ! -e "$work/cmake-calls" ] || fail "up-to-date run called cmake"
[ ! -e "$work/build/build.log" ] || fail "up-to-date run wrote build.log"

# The text commands get --text, since the tool takes files; the others not.
for command in tokenize tag keywords; do
    out=$(MORVIK_BUILD_DIR="$work/build" "$run" "$command" -k 2 x 2>&1)
    [ "$out" = "fake morvik $command --text -k 2 x" ] || fail "./run $command printed: $out"
done
out=$(MORVIK_BUILD_DIR="$work/build" "$run" suggest x 2>&1)
[ "$out" = "fake morvik suggest x" ] || fail "./run suggest printed: $out"
out=$(MORVIK_BUILD_DIR="$work/build" "$run" --version 2>&1)
[ "$out" = "fake morvik --version" ] || fail "./run --version printed: $out"

# A source newer than the last build: it builds first.
touch -t 200001010000 "$work/build/.run-tool-stamp"
if MORVIK_BUILD_DIR="$work/build" "$run" cut x >/dev/null 2>&1; then fail "stale run did not try to build"; fi
[ -e "$work/cmake-calls" ] || fail "stale run did not call cmake"

# ./run bench finds the benchmarks when the cache says they were configured,
# in any of CMake's spellings of true, and only then. Here cmake and dpkg
# (every package installed) only succeed.
mkdir -p "$work/bench-bin" "$work/bench/bench"
printf '#!/bin/sh\nexit 0\n' >"$work/bench-bin/cmake"
printf '#!/bin/sh\nexit 0\n' >"$work/bench-bin/dpkg"
printf '#!/bin/sh\necho "fake bench $*"\n' >"$work/bench/bench/morvik_bench"
chmod +x "$work/bench-bin/cmake" "$work/bench-bin/dpkg" "$work/bench/bench/morvik_bench"
for value in ON TRUE true 1 Yes 2.5; do
    printf 'MORVIK_BENCH_BUILT:INTERNAL=%s\n' "$value" >"$work/bench/CMakeCache.txt"
    out=$(PATH="$work/bench-bin:$PATH" MORVIK_BUILD_DIR="$work/bench" "$run" bench --benchmark_filter=x 2>&1) ||
        fail "bench with $value failed: $out"
    [ "$out" = "fake bench --benchmark_filter=x" ] || fail "bench with $value printed: $out"
done
for value in OFF FALSE 0 0.0 NOTFOUND ""; do
    printf 'MORVIK_BENCH_BUILT:INTERNAL=%s\n' "$value" >"$work/bench/CMakeCache.txt"
    if out=$(PATH="$work/bench-bin:$PATH" MORVIK_BUILD_DIR="$work/bench" "$run" bench 2>&1); then
        fail "bench with '$value' ran: $out"
    fi
    case "$out" in
        *"Google Benchmark or ICU was not found"*) ;;
        *) fail "bench with '$value': $out" ;;
    esac
done

# Every ctest that ./run runs or the documents show fails when it finds no
# test, as in a tree configured without them, instead of passing.
root=$(dirname "$run")
for file in "$run" "$root/.ci/run" "$root/README.md" "$root/php/README.md"; do
    [ -f "$file" ] || continue
    grep -nE '(^|[[:space:]`(])ctest +-' "$file" | grep -v -- '--no-tests=error' |
        while IFS= read -r line; do echo "FAIL: $file:$line: ctest without --no-tests=error"; done |
        grep . && status=1
done

# A tree of another user (root can make one) or one that cannot be written:
# one line that names a way out.
mkdir "$work/other"
if [ "$(id -u)" -eq 0 ]; then chown 65534 "$work/other"; else chmod a-w "$work/other"; fi
if out=$(MORVIK_BUILD_DIR="$work/other" "$run" cut x 2>&1); then fail "foreign tree accepted"; fi
case "$out" in
    *MORVIK_BUILD_DIR*) ;;
    *) fail "foreign tree: $out" ;;
esac
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "foreign tree gave more than one line: $out"
chmod u+w "$work/other"
exit "$status"
