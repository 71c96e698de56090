#!/bin/sh
# What a PHP-FPM worker keeps from requests whose time limit passes inside
# a library call: a cut of 4.4 MB (the list it returns) and a load of the
# text dictionary (the segmenter it makes, and standard error, captured
# during the load). Each request sets a limit of one second, spends most of
# it in PHP (SPEND_CUT_MS, SPEND_LOAD_MS: 980 and 985 ms of CPU time), then makes the call.
# One worker serves every request (pm.max_requests = 0); its resident
# memory, its descriptors and the fatal errors in the pool's log are
# reported every 50 requests.
#
#   bench/php_fpm_time_limit.sh [BUILD_DIR]      (default: build)
#
# PACKAGE names the PHP package to serve (default: php/ of this tree), so
# that another version can be measured alike. REQUESTS sets the requests
# per kind (default 200), KINDS the kinds (default "cut load"). The set-up
# is that of bench/php_fpm_requests.sh: an install in a temporary
# directory, the library and the C library functions declared by
# ffi.preload, ffi.enable=preload. Needs php-fpm, php-cli with FFI and
# OPcache, and python3; a run takes about a second per request.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
source_package=$(cd "${PACKAGE:-$repo/php}" && pwd)
fpm=${PHP_FPM:-$(command -v php-fpm || ls /usr/sbin/php-fpm* 2>/dev/null | head -n 1)}
php=${PHP:-php}
[ -x "$fpm" ] || { echo "php-fpm not found (apt-get install php-fpm, or set PHP_FPM)" >&2; exit 1; }
[ -f "$build/libmorvik_php.so" ] && [ -f "$build/dict.mvk" ] ||
    { echo "$build has no libmorvik_php.so and dict.mvk: build the library first" >&2; exit 1; }

work=$(mktemp -d /tmp/morvik-fpm-limit.XXXXXX)
chmod 755 "$work"
stop() {
    [ -f "$work/fpm.pid" ] && kill "$(cat "$work/fpm.pid")" 2>/dev/null || true
    sleep 0.3
    rm -rf "$work"
}
trap stop EXIT INT TERM

package=$work/app/vendor/morvik/morvik
mkdir -p "$work/lib" "$package/src"
cp "$build/libmorvik_php.so" "$build/dict.mvk" "$work/lib/"
cp "$repo/data/dict.txt" "$work/dict.txt"
cp "$source_package"/src/*.php "$package/src/"
cp "$source_package/preload.php" "$source_package/morvik_ffi.h" "$package/"
cp "$repo/bench/php_request/time_limit.php" "$work/app/"
"$php" "$source_package/tools/ffi_preload_header.php" "$work/lib/libmorvik_php.so" > "$work/morvik.h"
"$php" "$source_package/tools/ffi_preload_header.php" --capture > "$work/morvik_stderr.h"

# 4.4 MB of news text: the PKU test sentences repeated when they are there.
sample=$repo/../shared/data/eval/pku_test.utf8
"$php" -r '
    $line = "我来到北京清华大学，在那里研究生命的起源。";
    $text = is_file($argv[1]) ? file_get_contents($argv[1]) : $line;
    echo substr(str_repeat($text, intdiv(4400000, strlen($text)) + 1), 0, 4400000);' "$sample" > "$work/text.txt"
chmod -R a+rX "$work"

if [ "$(id -u)" -eq 0 ]; then
    user="user = nobody
group = $(id -gn nobody)"
    preload_user="-d opcache.preload_user=nobody"
else
    user=
    preload_user=
fi

cat > "$work/fpm.conf" <<CONF
[global]
pid = $work/fpm.pid
error_log = $work/fpm.log
daemonize = yes

[limit]
$user
listen = $work/fpm.sock
listen.mode = 0666
pm = static
pm.max_children = 1
pm.max_requests = 0
catch_workers_output = yes
CONF
# shellcheck disable=SC2086
"$fpm" -y "$work/fpm.conf" -d opcache.enable=1 -d ffi.enable=preload \
    -d "ffi.preload=$work/morvik.h:$work/morvik_stderr.h" -d "opcache.preload=$package/preload.php" $preload_user \
    -d log_errors=1 -d display_errors=0
for _ in $(seq 50); do [ -S "$work/fpm.sock" ] && break; sleep 0.1; done
[ -S "$work/fpm.sock" ] || { echo "the pool did not start:" >&2; cat "$work/fpm.log" >&2; exit 1; }

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); php $("$php" -r 'echo PHP_VERSION;'); package $source_package"
for kind in ${KINDS:-cut load}; do
    case $kind in
        cut) spend=${SPEND_CUT_MS:-980} ;;
        *) spend=${SPEND_LOAD_MS:-985} ;;
    esac
    python3 "$repo/bench/php_time_limit_requests.py" --socket "$work/fpm.sock" --log "$work/fpm.log" \
        --script "$work/app/time_limit.php" --kind "$kind" --requests "${REQUESTS:-200}" \
        --param "MORVIK_BENCH_TEXT=$work/text.txt" --param "MORVIK_BENCH_DICT=$work/dict.txt" \
        --param "MORVIK_BENCH_PACKAGE=$package" --param "MORVIK_BENCH_SPEND_MS=$spend"
done
