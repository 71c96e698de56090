#!/usr/bin/env bash
# Cross-builds the macOS library with Zig 0.11 (cmake/zig-macos-*.cmake):
#
#   tools/build_macos.sh [DIR]        DIR defaults to build-macos/
#
#   DIR/x86_64/tree, DIR/arm64/tree   the build trees (library only: neither
#                                     the tests nor the tool are built)
#   DIR/x86_64/stage, DIR/arm64/stage cmake --install --strip of each
#   DIR/universal/                    both slices in one file (llvm-lipo),
#                                     libmorvik_php.0.1.0.dylib and its links
#
# The compiler must have been installed by tools/zig/install.sh; without it
# this exits with 3 and says so. MORVIK_MACOS_JOBS sets the build's jobs.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DIR="${1:-$ROOT/build-macos}"
ARCHS=(x86_64 arm64)

say() { printf 'macos: %s\n' "$*" >&2; }

cores() {
    nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 2
}
JOBS="${MORVIK_MACOS_JOBS:-$(cores)}"

ZIG="$("$ROOT/tools/zig/install.sh" --path 2>/dev/null)" || {
    say "Zig 0.11.0 is not installed (tools/zig/install.sh installs it): no macOS build"
    exit 3
}
LIPO="$(command -v llvm-lipo-14 || command -v llvm-lipo || true)"
[ -n "$LIPO" ] || { say "llvm-lipo is needed (apt-get install llvm-14)"; exit 1; }

mkdir -p "$DIR"
# A universal file from an earlier run is not this run's.
rm -rf "$DIR/universal"
for arch in "${ARCHS[@]}"; do
    tree="$DIR/$arch/tree"
    log="$DIR/$arch/build.log"
    mkdir -p "$DIR/$arch"
    : >"$log"
    say "building the $arch slice in ${tree#"$ROOT"/} (log: ${log#"$ROOT"/})"
    if ! { { [ -f "$tree/CMakeCache.txt" ] ||
        cmake -S "$ROOT" -B "$tree" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/zig-macos-$arch.cmake" \
            -DMORVIK_ZIG="$ZIG" -DCMAKE_BUILD_TYPE=Release -DMORVIK_BUILD_TESTS=OFF \
            -DMORVIK_BUILD_BENCH=OFF -DMORVIK_BUILD_CLI=OFF; } &&
        cmake --build "$tree" -j "$JOBS" --target morvik_php &&
        rm -rf "$DIR/$arch/stage" &&
        cmake --install "$tree" --strip --prefix "$DIR/$arch/stage"; } >>"$log" 2>&1; then
        tail -n 40 "$log" >&2
        say "building the $arch slice failed"
        exit 1
    fi
done

stage_lib() { printf '%s/%s/stage/lib' "$DIR" "$1"; }
file="$(cd "$(stage_lib x86_64)" && ls libmorvik_php.*.*.*.dylib)"
mkdir -p "$DIR/universal"
slices=()
for arch in "${ARCHS[@]}"; do slices+=("$(stage_lib "$arch")/$file"); done
"$LIPO" -create "${slices[@]}" -output "$DIR/universal/$file.tmp"
mv "$DIR/universal/$file.tmp" "$DIR/universal/$file"
# The links as installed: libmorvik_php.dylib -> libmorvik_php.0.dylib -> the file.
(cd "$(stage_lib x86_64)" && find . -maxdepth 1 -name 'libmorvik_php*.dylib' -type l -print) |
    while read -r link; do
        ln -sf "$(readlink "$(stage_lib x86_64)/$link")" "$DIR/universal/${link#./}"
    done
say "universal library: ${DIR#"$ROOT"/}/universal/$file"
