#!/bin/sh
# What a PHP request that creates a segmenter, cuts 1 KB and frees it costs:
# under PHP-FPM with the library preloaded (declared by ffi.preload, or
# loaded by preload.php alone), under PHP-FPM loading it per request, in a
# fresh php process and in a loop inside one php process, each against
# intl's word BreakIterator doing the same in the same set-up.
#
#   bench/php_fpm_requests.sh [BUILD_DIR]      (default: build)
#
# Needs php-fpm, php-cli with FFI, intl and OPcache, and python3. Run as root
# (the workers, and the master that preload.php alone serves, run as nobody)
# or as an ordinary user (everything runs as that user). Everything lives in a temporary directory laid out as an install:
# the library and dict.mvk in lib/, the package in app/vendor/morvik/morvik,
# no source tree beside it. The pools are stopped and the directory removed
# on exit. FPM_CPU and CLIENT_CPU pin the pools and the client (with the
# php processes it starts); both default to core 12, so that every set-up
# runs on the same core (the client only waits while a worker runs).
# ROUNDS sets the requests per FPM target.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
fpm=${PHP_FPM:-$(command -v php-fpm || ls /usr/sbin/php-fpm* 2>/dev/null | head -n 1)}
php=${PHP:-php}
fpm_cpu=${FPM_CPU:-12}
client_cpu=${CLIENT_CPU:-$fpm_cpu}
[ -x "$fpm" ] || { echo "php-fpm not found (apt-get install php-fpm, or set PHP_FPM)" >&2; exit 1; }
[ -f "$build/libmorvik_php.so" ] && [ -f "$build/dict.mvk" ] ||
    { echo "$build has no libmorvik_php.so and dict.mvk: build the library first" >&2; exit 1; }

work=$(mktemp -d /tmp/morvik-fpm.XXXXXX)
chmod 755 "$work"
stop() {
    for pid in "$work"/pools/*/fpm.pid; do
        [ -f "$pid" ] && kill "$(cat "$pid")" 2>/dev/null || true
    done
    sleep 0.3
    rm -rf "$work"
}
trap stop EXIT INT TERM

# The install: library and compiled dictionary together, the package apart.
package=$work/app/vendor/morvik/morvik
mkdir -p "$work/lib" "$package/src"
cp "$build/libmorvik_php.so" "$build/dict.mvk" "$work/lib/"
cp "$repo"/php/src/*.php "$package/src/"
cp "$repo/php/preload.php" "$repo/php/morvik_ffi.h" "$package/"
cp "$repo/bench/php_request/request.php" "$work/app/"
"$php" "$repo/php/tools/ffi_preload_header.php" "$work/lib/libmorvik_php.so" > "$work/morvik.h"
"$php" "$repo/php/tools/ffi_preload_header.php" --capture > "$work/morvik_stderr.h"

# 1 KB of news text: the PKU test sentences when they are there.
sample=$repo/../shared/data/eval/pku_test.utf8
"$php" "$repo/bench/php_request/sample_text.php" "$sample" > "$work/text.txt"
chmod -R a+rX "$work"

# As root, the workers (and the pool whose master must not be root) run as
# nobody.
if [ "$(id -u)" -eq 0 ]; then
    user="user = nobody
group = $(id -gn nobody)"
    preload_user="-d opcache.preload_user=nobody"
    as_user="runuser -u nobody --"
else
    user=
    preload_user=
    as_user=
fi

# start NAME POOL-LINES COMMAND-PREFIX -- PHP-OPTION...: a static pool of
# two workers on pools/NAME/fpm.sock, its pid file beside it.
start() {
    name=$1 lines=$2 prefix=$3
    shift 4
    dir=$work/pools/$name
    mkdir -p "$dir"
    if [ -n "$prefix" ]; then chown nobody "$dir"; fi
    cat > "$dir/fpm.conf" <<CONF
[global]
pid = $dir/fpm.pid
error_log = $dir/fpm.log
daemonize = yes

[$name]
$lines
listen = $dir/fpm.sock
listen.mode = 0666
pm = static
pm.max_children = 2
catch_workers_output = yes
CONF
    # shellcheck disable=SC2086
    $prefix env MORVIK_LIBRARY="$work/lib/libmorvik_php.so" \
        taskset -c "$fpm_cpu" "$fpm" -y "$dir/fpm.conf" -d opcache.enable=1 "$@"
    for _ in $(seq 50); do [ -S "$dir/fpm.sock" ] && return; sleep 0.1; done
    echo "pool $name did not start:" >&2
    cat "$dir/fpm.log" >&2
    exit 1
}

# The masters get MORVIK_LIBRARY, the workers nothing (FPM clears their
# environment) unless the pool passes it on.
# Preloaded: the scopes declared at start-up from the headers, the classes
# compiled by preload.php; workers inherit the library from the master.
# shellcheck disable=SC2086
start preloaded "$user" "" -- -d ffi.enable=preload -d "ffi.preload=$work/morvik.h:$work/morvik_stderr.h" \
    -d "opcache.preload=$package/preload.php" $preload_user
# Preloaded by preload.php alone (FFI::load, which PHP allows only when it
# does not start as root): the master runs as nobody.
start preload_script "" "$as_user" -- -d ffi.enable=preload -d "opcache.preload=$package/preload.php"
# Per request: FFI::cdef loads the library in every request, PHP unloads it
# at the request's end; OPcache still caches the scripts.
start per_request "$user
env[MORVIK_LIBRARY] = $work/lib/libmorvik_php.so" "" -- -d ffi.enable=true

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "php: $("$php" -r 'echo PHP_VERSION;'), $("$fpm" -v | head -n 1 | cut -d' ' -f1-3); pools on cpu $fpm_cpu, client on cpu $client_cpu"
echo "text: $(wc -c < "$work/text.txt") bytes"

taskset -c "$client_cpu" python3 "$repo/bench/php_requests.py" \
    --script "$work/app/request.php" --text "$work/text.txt" --package "$package" \
    --pool "fpm, preloaded=$work/pools/preloaded/fpm.sock" \
    --pool "fpm, preload.php alone=$work/pools/preload_script/fpm.sock" \
    --pool "fpm, library per request=$work/pools/per_request/fpm.sock" \
    --php "$php" --cli-env "MORVIK_LIBRARY=$work/lib/libmorvik_php.so" --rounds "${ROUNDS:-300}"

for log in "$work"/pools/*/fpm.log; do
    if grep -v -e NOTICE -e '^$' "$log" | grep -q .; then
        printf "\n%s:\n" "$log" && cat "$log"
    fi
done
