#!/usr/bin/env bash
# Builds the release files into dist/ (also: ./run dist):
#
#   dist/linux-x86_64/libmorvik_php.so*      on Linux: libmorvik_php.so.0.1.0 with
#                                            its links libmorvik_php.so.0 (the
#                                            SONAME) and libmorvik_php.so
#   dist/linux-aarch64/libmorvik_php.so*     on Linux, cross-built for 64-bit ARM
#   dist/linux-*/morvik-VERSION-linux-*.tar.gz  the installed tree of each: the
#                                            morvik tool in bin/ with its manual
#                                            page and bash completion, the
#                                            library, header, CMake and
#                                            pkg-config files, and
#                                            share/morvik/dict.mvk and dict.txt;
#                                            it works unpacked anywhere
#   dist/macos-x86_64/libmorvik_php*.dylib   on macOS (CMAKE_OSX_ARCHITECTURES=x86_64);
#                                            on Linux cross-built with Zig 0.11
#   dist/macos-universal/libmorvik_php*.dylib  on Linux: the x86-64 and arm64
#                                            slices in one file (tools/build_macos.sh)
#   dist/windows-x86_64/morvik_php.dll       cross-built with MinGW-w64, plus
#                                            its import library libmorvik_php.dll.a
#   dist/include/morvik.h                    the C header
#   dist/data/dict.txt                       the default dictionary
#   dist/data/dict.mvk                       its compiled form (the same bytes on
#                                            every platform), made on this machine
#   dist/php/                                the PHP package, with the libraries
#                                            above and dict.mvk in php/lib/, where
#                                            it looks first (the Linux ones in
#                                            php/lib/linux-x86_64/ and
#                                            php/lib/linux-aarch64/, picked by
#                                            the processor)
#   dist/SHA256SUMS                          sha256sum -c SHA256SUMS checks them all
#
# On Linux the Windows DLL, the aarch64 library and the macOS dylib are
# required: as root the MinGW-w64 and aarch64 cross compiler packages are
# installed when missing, and so is Zig 0.11 from tools/zig/ for the dylib.
# On macOS the DLL is built when MinGW-w64 is found
# (x86_64-w64-mingw32-gcc on PATH) and skipped otherwise. Each library's
# export table is checked against the header. Build trees: build-dist/.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DIST="$ROOT/dist"
WORK="$ROOT/build-dist"
MINGW_PACKAGES=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)
AARCH64_PACKAGES=(g++-aarch64-linux-gnu)

say() { printf 'dist: %s\n' "$*" >&2; }
die() { say "$*"; exit 1; }

cores() {
    nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 2
}

have_mingw() {
    command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 ||
        command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1
}

# Builds and installs (stripped) the library into $WORK/NAME/stage, and
# with the tool when TARGET is all.
# build_stage NAME TARGET [CMAKE ARGS...]
build_stage() {
    local name="$1" target="$2"
    shift 2
    local tool=OFF
    [ "$target" != all ] || tool=ON
    local dir="$WORK/$name"
    say "building $name in ${dir#"$ROOT"/} (log: ${dir#"$ROOT"/}/build.log)"
    mkdir -p "$dir"
    : >"$dir/build.log"
    if ! { cmake -S "$ROOT" -B "$dir/tree" -DCMAKE_BUILD_TYPE=Release -DMORVIK_BUILD_TESTS=OFF \
        -DMORVIK_BUILD_BENCH=OFF -DMORVIK_BUILD_CLI="$tool" "$@" &&
        cmake --build "$dir/tree" -j "$(cores)" --target "$target" &&
        rm -rf "$dir/stage" &&
        cmake --install "$dir/tree" --strip --prefix "$dir/stage"; } >>"$dir/build.log" 2>&1; then
        tail -n 60 "$dir/build.log" >&2
        die "building $name failed"
    fi
}

# Builds the tool natively and compiles the default dictionary with it, into
# $WORK/dict.mvk.
compile_default_dictionary() {
    local dir="$WORK/compiler"
    say "compiling the default dictionary in ${dir#"$ROOT"/} (log: ${dir#"$ROOT"/}/build.log)"
    mkdir -p "$dir"
    : >"$dir/build.log"
    if ! { cmake -S "$ROOT" -B "$dir/tree" -DCMAKE_BUILD_TYPE=Release -DMORVIK_BUILD_TESTS=OFF \
        -DMORVIK_BUILD_BENCH=OFF -DMORVIK_BUILD_CLI=ON &&
        cmake --build "$dir/tree" -j "$(cores)" --target morvik_compiled_dict &&
        cp "$dir/tree/dict.mvk" "$WORK/dict.mvk"; } >>"$dir/build.log" 2>&1; then
        tail -n 60 "$dir/build.log" >&2
        die "compiling the default dictionary failed"
    fi
}

# ---- aarch64 Linux ----
# Cross-builds the aarch64 Linux library into dist/linux-aarch64/ (the
# cross compiler installed as root when missing). Libraries for several
# processors under one file name go to their own directory of php/lib/.
processor_libraries=()
build_linux_aarch64() {
    if ! command -v aarch64-linux-gnu-g++ >/dev/null 2>&1 && command -v dpkg >/dev/null 2>&1 &&
        [ "$(id -u)" -eq 0 ]; then
        say "installing ${AARCH64_PACKAGES[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq >/dev/null
        apt-get install -y -qq --no-install-recommends "${AARCH64_PACKAGES[@]}" >/dev/null
    fi
    command -v aarch64-linux-gnu-g++ >/dev/null 2>&1 ||
        die "the aarch64 cross compiler is needed for the aarch64 library: apt-get install ${AARCH64_PACKAGES[*]}"
    build_stage linux-aarch64 all -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/aarch64-linux-gnu.cmake"
    linux_files linux-aarch64 aarch64-linux-gnu-nm
}

# linux_files NAME NM: the library of $WORK/NAME/stage, under its versioned
# name and its links, into dist/NAME/, checked, and the stage as a tar
# archive beside it, with the compiled default dictionary (which a cross
# build without an emulator cannot make itself: the format is the same on
# every platform).
linux_files() {
    local name="$1" nm="$2" stage="$WORK/$1/stage" archive
    mkdir -p "$DIST/$name"
    cp -P "$stage/lib/"libmorvik_php.so* "$DIST/$name/"
    check_exports "$DIST/$name/libmorvik_php.so" elf "$nm"
    processor_libraries+=("$name:$DIST/$name")
    [ -f "$stage/share/morvik/dict.mvk" ] || cp "$WORK/dict.mvk" "$stage/share/morvik/"
    [ -x "$stage/bin/morvik" ] || die "$name: the stage has no bin/morvik"
    archive="$DIST/$name/morvik-$version-$name.tar.gz"
    # The same bytes from the same files: sorted, no owners, no times.
    tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mtime=@0 \
        -cf - bin include lib share | gzip -9n >"$archive"
}

# check_archive ARCHIVE: the tool of the archive, unpacked in a scratch
# directory, cuts with its own dictionary and nothing of this machine's
# environment or of this source tree.
check_archive() {
    local scratch out expected="我 / 来到 / 北京 / 清华大学"
    scratch="$(mktemp -d "${TMPDIR:-/tmp}/morvik-dist-check.XXXXXX")"
    tar -C "$scratch" -xzf "$1"
    out="$(printf '我来到北京清华大学\n' | env -i PATH=/usr/bin:/bin "$scratch/bin/morvik" cut 2>&1)" || true
    rm -rf "$scratch"
    [ "$out" = "$expected" ] || die "the tool of ${1#"$ROOT"/} printed '$out', expected '$expected'"
}
# ---- end of aarch64 Linux ----

# check_exports LIBRARY FORMAT TOOL
check_exports() {
    cmake -DHEADER="$ROOT/interface/morvik.h" -DLIBRARY="$1" -DFORMAT="$2" -DTOOL="$3" \
        -P "$ROOT/tests/export_table_check.cmake" >&2
}

rm -rf "$DIST"
mkdir -p "$DIST/include" "$DIST/data"
libraries=()
version="$(sed -n 's/^project(morvik VERSION \([0-9.]*\) .*/\1/p' "$ROOT/CMakeLists.txt")"
# First: the Linux archives carry it.
compile_default_dictionary

case "$(uname -s)" in
    Linux)
        build_stage linux-x86_64 all
        linux_files linux-x86_64 nm
        check_archive "$DIST/linux-x86_64/morvik-$version-linux-x86_64.tar.gz"
        build_linux_aarch64
        if ! have_mingw && command -v dpkg >/dev/null 2>&1 && [ "$(id -u)" -eq 0 ]; then
            say "installing ${MINGW_PACKAGES[*]}"
            export DEBIAN_FRONTEND=noninteractive
            apt-get update -qq >/dev/null
            apt-get install -y -qq --no-install-recommends "${MINGW_PACKAGES[@]}" >/dev/null
        fi
        have_mingw || die "MinGW-w64 is needed for the Windows DLL: apt-get install ${MINGW_PACKAGES[*]}"
        ;;
    Darwin)
        build_stage macos-x86_64 morvik_php -DCMAKE_OSX_ARCHITECTURES=x86_64
        mkdir -p "$DIST/macos-x86_64"
        # The versioned file and its links, as installed.
        cp -P "$WORK/macos-x86_64/stage/lib/"libmorvik_php*.dylib "$DIST/macos-x86_64/"
        check_exports "$DIST/macos-x86_64/libmorvik_php.dylib" macho nm
        libraries+=("$DIST/macos-x86_64/"libmorvik_php*.dylib)
        have_mingw || say "MinGW-w64 not found: the Windows DLL is skipped"
        ;;
    *)
        die "dist is built on Linux or macOS, not on $(uname -s)"
        ;;
esac

if have_mingw; then
    build_stage windows-x86_64 morvik_php -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake"
    mkdir -p "$DIST/windows-x86_64"
    cp "$WORK/windows-x86_64/stage/bin/morvik_php.dll" \
        "$WORK/windows-x86_64/stage/lib/libmorvik_php.dll.a" "$DIST/windows-x86_64/"
    objdump_tool=x86_64-w64-mingw32-objdump
    command -v "$objdump_tool" >/dev/null 2>&1 || objdump_tool=objdump
    check_exports "$DIST/windows-x86_64/morvik_php.dll" pe "$objdump_tool"
    cmake -DLIBRARY="$DIST/windows-x86_64/morvik_php.dll" -DOBJDUMP="$objdump_tool" \
        -P "$ROOT/tests/windows/dll_imports_check.cmake" >&2
    libraries+=("$DIST/windows-x86_64/morvik_php.dll")
fi

# ---- macOS from Linux: both slices and the universal file, cross-built ----
# build_macos_dist: into dist/macos-x86_64/ and dist/macos-universal/, each
# slice checked as build/'s ctest checks it; the universal file goes into
# the PHP package.
build_macos_dist() {
    local zig stubs minimum arch dir="$WORK/macos"
    if ! zig="$("$ROOT/tools/zig/install.sh" --path 2>/dev/null)"; then
        [ "$(id -u)" -eq 0 ] || die "Zig 0.11.0 is needed for the macOS dylib: tools/zig/install.sh installs it"
        if command -v dpkg >/dev/null 2>&1; then
            export DEBIAN_FRONTEND=noninteractive
            command -v npm >/dev/null 2>&1 || { apt-get update -qq >/dev/null &&
                apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null; }
            dpkg -s llvm-14 >/dev/null 2>&1 || { apt-get update -qq >/dev/null &&
                apt-get install -y -qq --no-install-recommends llvm-14 >/dev/null; }
        fi
        zig="$("$ROOT/tools/zig/install.sh")"
    fi
    "$ROOT/tools/build_macos.sh" "$dir"
    mkdir -p "$DIST/macos-x86_64" "$DIST/macos-universal"
    cp -P "$dir/x86_64/stage/lib/"libmorvik_php*.dylib "$DIST/macos-x86_64/"
    cp -P "$dir/universal/"libmorvik_php*.dylib "$DIST/macos-universal/"
    minimum="$(sed -n 's/^set(MORVIK_MACOS_MINIMUM \([0-9.]*\))$/\1/p' "$ROOT/cmake/zig-macos.cmake")"
    stubs="$(dirname "$zig")/lib/libc/darwin/libSystem.${minimum%%.*}.tbd"
    for arch in x86_64 arm64; do
        check_macos_slice "$DIST/macos-universal/libmorvik_php.dylib" "$arch" --slices x86_64,arm64
    done
    check_macos_slice "$DIST/macos-x86_64/libmorvik_php.dylib" x86_64
    libraries+=("$DIST/macos-universal/"libmorvik_php*.dylib)
}

# check_macos_slice LIBRARY ARCH [--slices A,B]
check_macos_slice() {
    local library="$1" arch="$2"
    shift 2
    cmake -DHEADER="$ROOT/interface/morvik.h" -DLIBRARY="$library" -DFORMAT=macho \
        -DTOOL="$(command -v llvm-nm-14 || command -v llvm-nm)" -DARCH="$arch" \
        -P "$ROOT/tests/export_table_check.cmake" >&2
    python3 "$ROOT/tests/macos/dylib_check.py" "$library" --arch "$arch" --version "$version" \
        --minimum "$minimum" --libsystem-stubs "$stubs" \
        --objdump "$(command -v llvm-objdump-14 || command -v llvm-objdump)" "$@" >&2
}

if [ "$(uname -s)" = Linux ]; then
    build_macos_dist
fi
# ---- end of macOS from Linux ----

cp "$ROOT/interface/morvik.h" "$DIST/include/"
cp "$ROOT/data/dict.txt" "$DIST/data/"
cp "$WORK/dict.mvk" "$DIST/data/"
if [ -d "$ROOT/php" ]; then
    # The package as a user gets it: no test caches, vendor/ or build files.
    mkdir -p "$DIST/php"
    (cd "$ROOT/php" && tar -cf - --exclude=vendor --exclude=.phpunit.result.cache \
        --exclude=.phpunit.cache --exclude=composer.lock --exclude=lib .) |
        (cd "$DIST/php" && tar -xf -)
    mkdir -p "$DIST/php/lib"
    [ ${#libraries[@]} -eq 0 ] || cp -P "${libraries[@]}" "$DIST/php/lib/"
    for entry in ${processor_libraries[@]+"${processor_libraries[@]}"}; do
        mkdir -p "$DIST/php/lib/${entry%%:*}"
        cp -P "${entry#*:}/"libmorvik_php.so* "$DIST/php/lib/${entry%%:*}/"
    done
    cp "$WORK/dict.mvk" "$DIST/php/lib/"
else
    say "php/ is absent: dist has no PHP package"
fi

(
    cd "$DIST"
    files=()
    while IFS= read -r f; do files+=("$f"); done < <(find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort)
    if command -v sha256sum >/dev/null 2>&1; then
        sha256sum "${files[@]}" >SHA256SUMS
    else
        shasum -a 256 "${files[@]}" >SHA256SUMS
    fi
)
say "dist/ is ready ($(wc -l <"$DIST/SHA256SUMS" | tr -d ' ') files in SHA256SUMS):"
find "$DIST" -maxdepth 2 -mindepth 1 ! -path "$DIST/php/*" | sed "s|^$ROOT/||" | LC_ALL=C sort >&2
