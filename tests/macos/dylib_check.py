#!/usr/bin/env python3
"""Checks a slice of the macOS library as a macOS host will load it:

  dylib_check.py LIBRARY --arch x86_64|arm64 --version 0.1.0 --minimum 11.0
                 --libsystem-stubs libSystem.11.tbd [--slices x86_64,arm64]
                 [--objdump llvm-objdump-14]

- LIBRARY holds exactly the --slices (a universal file) or the one --arch;
- the slice is a dylib for that processor whose install name is
  @rpath/libmorvik_php.MAJOR.dylib, current version --version, compatibility
  version MAJOR.0.0, built for macOS --minimum and later (LC_BUILD_VERSION);
- its only library is /usr/lib/libSystem.B.dylib, and it sets no run path;
- every undefined symbol is one that libSystem exports for that processor,
  as the compiler's stubs (a .tbd file) list them;
- its export trie, which dyld reads, names the same symbols as the global
  definitions of its symbol table, which nm reads;
- its code signature (required on arm64) hashes every page as it is.

Prints "skipped: ..." and succeeds when LIBRARY is absent, for a build
without the cross compiler.
"""

import argparse
import hashlib
import os
import re
import struct
import subprocess
import sys

CPU_TYPES = {"x86_64": 0x01000007, "arm64": 0x0100000C}
# The targets of a .tbd file whose symbols a slice may bind to.
TBD_TARGETS = {"x86_64": {"x86_64-macos"}, "arm64": {"arm64-macos", "arm64e-macos"}}
LIBSYSTEM = "/usr/lib/libSystem.B.dylib"
LC_LOAD_DYLIB_KINDS = {0xC: "LC_LOAD_DYLIB", 0x18 | 0x80000000: "LC_LOAD_WEAK_DYLIB",
                       0x1F | 0x80000000: "LC_REEXPORT_DYLIB", 0x20: "LC_LAZY_LOAD_DYLIB",
                       0x23 | 0x80000000: "LC_LOAD_UPWARD_DYLIB"}


def slices(data):
    """(arch name or cputype, bytes) of each slice."""
    magic = struct.unpack_from(">I", data, 0)[0]
    if magic in (0xCAFEBABE, 0xCAFEBABF):
        wide = magic == 0xCAFEBABF
        count = struct.unpack_from(">I", data, 4)[0]
        out = []
        for k in range(count):
            if wide:
                cputype, _, offset, size, _, _ = struct.unpack_from(">iiQQII", data, 8 + 32 * k)
            else:
                cputype, _, offset, size, _ = struct.unpack_from(">iiIII", data, 8 + 20 * k)
            out.append((cputype, data[offset:offset + size]))
        return out
    return [(struct.unpack_from("<i", data, 4)[0], data)]


def version_text(v):
    return f"{v >> 16}.{(v >> 8) & 0xFF}.{v & 0xFF}"


def cstring(data, at):
    return data[at:data.index(b"\0", at)].decode()


def trie_names(objdump, library, arch):
    """The names in the export trie of a slice, as LLVM's objdump reads it."""
    result = subprocess.run([objdump, "--macho", "--exports-trie", f"--arch={arch}", library],
                            capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit(f"{objdump} --exports-trie {library} failed: {result.stderr.strip()}")
    return {m.group(1) for m in re.finditer(r"^0x[0-9A-Fa-f]+\s+(\S+)", result.stdout, re.M)}


def libsystem_symbols(tbd_path, arch):
    """The symbols that libSystem and the libraries it re-exports export
    for ARCH, read from a multi-document .tbd (version 4) file."""
    with open(tbd_path, encoding="utf-8") as f:
        text = f.read()
    wanted = TBD_TARGETS[arch]
    documents = {}
    for doc in re.split(r"^--- !tapi-tbd[^\n]*\n", text, flags=re.M)[1:]:
        doc = doc.split("\n...", 1)[0]
        name = re.search(r"^install-name:\s*'?([^'\n]+)'?", doc, re.M).group(1).strip()
        reexported, symbols = set(), set()
        section = None
        targets = set()
        # Top-level keys start a section; inside one, "- targets: [...]"
        # starts an entry whose lists follow.
        for key, value in re.findall(r"^([ \t]*-?[ \t]*[A-Za-z][\w-]*):[ \t]*(\[[^\]]*\]|[^\n]*)", doc, re.M):
            bare = key.strip().lstrip("-").strip()
            if not key.startswith(" ") and not key.startswith("-"):
                section = bare
                continue
            items = [i.strip().strip("'\"") for i in value.strip("[] \n").split(",") if i.strip()]
            if bare == "targets":
                targets = set(items)
            elif targets & wanted:
                if section == "reexported-libraries" and bare == "libraries":
                    reexported.update(items)
                elif section in ("exports", "reexports") and bare in (
                        "symbols", "weak-symbols", "thread-local-symbols", "objc-classes"):
                    symbols.update(items)
        documents[name] = (reexported, symbols)
    if LIBSYSTEM not in documents:
        raise SystemExit(f"{tbd_path}: no document for {LIBSYSTEM}")
    provided, pending, seen = set(), [LIBSYSTEM], set()
    while pending:
        name = pending.pop()
        if name in seen or name not in documents:
            continue
        seen.add(name)
        reexported, symbols = documents[name]
        provided |= symbols
        pending.extend(reexported)
    return provided


def check_signature(data, sig_off, problems):
    magic, _, count = struct.unpack_from(">3I", data, sig_off)
    if magic != 0xFADE0CC0:
        problems.append("the code signature is no embedded signature")
        return
    directories = 0
    for k in range(count):
        _, offset = struct.unpack_from(">2I", data, sig_off + 12 + 8 * k)
        cd = sig_off + offset
        if struct.unpack_from(">I", data, cd)[0] != 0xFADE0C02:
            continue
        directories += 1
        hash_offset, _, _, n_code, code_limit = struct.unpack_from(">5I", data, cd + 16)
        hash_size, hash_type, _, page_log = struct.unpack_from(">4B", data, cd + 36)
        if (hash_type, hash_size) != (2, 32):
            problems.append(f"code directory hash type {hash_type} (not SHA-256)")
            continue
        if code_limit != sig_off:
            problems.append(f"the code directory covers {code_limit} bytes, the signature starts at {sig_off}")
        page = 1 << page_log
        stale = [slot for slot in range(n_code)
                 if hashlib.sha256(data[slot * page:min((slot + 1) * page, code_limit)]).digest()
                 != data[cd + hash_offset + 32 * slot:cd + hash_offset + 32 * slot + 32]]
        if stale:
            problems.append(f"the code signature does not match {len(stale)} of {n_code} pages "
                            f"(first: page {stale[0]})")
    if not directories:
        problems.append("the code signature has no code directory")


def check_slice(data, arch, args, provided, problems):
    magic, cputype, _, filetype, ncmds, _, _, _ = struct.unpack_from("<Ii6I", data, 0)
    if magic != 0xFEEDFACF or cputype != CPU_TYPES[arch] or filetype != 0x6:
        problems.append(f"not a 64-bit {arch} dylib (magic {magic:#x}, cpu {cputype:#x}, type {filetype})")
        return
    major = args.version.split(".")[0]
    libraries, signature, trie, symtab, dysymtab = [], None, None, None, None
    seen = {}
    at = 32
    for _ in range(ncmds):
        cmd, size = struct.unpack_from("<2I", data, at)
        seen[cmd] = seen.get(cmd, 0) + 1
        if cmd == 0xD:  # LC_ID_DYLIB
            name_off, _, current, compatibility = struct.unpack_from("<4I", data, at + 8)
            name = cstring(data, at + name_off)
            expected = f"@rpath/libmorvik_php.{major}.dylib"
            if name != expected:
                problems.append(f"install name {name}, not {expected}")
            if version_text(current) != args.version:
                problems.append(f"current version {version_text(current)}, not {args.version}")
            if version_text(compatibility) != f"{major}.0.0":
                problems.append(f"compatibility version {version_text(compatibility)}, not {major}.0.0")
        elif cmd in LC_LOAD_DYLIB_KINDS:
            libraries.append(f"{LC_LOAD_DYLIB_KINDS[cmd]} {cstring(data, at + struct.unpack_from('<I', data, at + 8)[0])}")
        elif cmd == 0x32:  # LC_BUILD_VERSION
            platform, minos = struct.unpack_from("<2I", data, at + 8)
            if platform != 1:
                problems.append(f"LC_BUILD_VERSION platform {platform}, not macOS (1)")
            if version_text(minos) != args.minimum + ".0":
                problems.append(f"minimum macOS {version_text(minos)}, not {args.minimum}")
        elif cmd in (0x24, 0x25):  # LC_VERSION_MIN_MACOSX, LC_VERSION_MIN_IPHONEOS
            problems.append("an old LC_VERSION_MIN_* command in place of LC_BUILD_VERSION")
        elif cmd == 0x8000001C:  # LC_RPATH
            problems.append(f"a run path: {cstring(data, at + struct.unpack_from('<I', data, at + 8)[0])}")
        elif cmd == 0x1D:  # LC_CODE_SIGNATURE
            signature = struct.unpack_from("<I", data, at + 8)[0]
        elif cmd == 0x80000022:  # LC_DYLD_INFO_ONLY
            trie = struct.unpack_from("<2I", data, at + 40)
        elif cmd == 0x80000033:  # LC_DYLD_EXPORTS_TRIE
            trie = struct.unpack_from("<2I", data, at + 8)
        elif cmd == 0x2:
            symtab = struct.unpack_from("<4I", data, at + 8)
        elif cmd == 0xB:
            dysymtab = struct.unpack_from("<6I", data, at + 8)
        at += size
    if seen.get(0xD) != 1:
        problems.append("no single LC_ID_DYLIB")
    if seen.get(0x32) != 1:
        problems.append("no single LC_BUILD_VERSION")
    if libraries != [f"LC_LOAD_DYLIB {LIBSYSTEM}"]:
        problems.append("libraries other than libSystem: " + "; ".join(libraries))
    if signature is None:
        if arch == "arm64":
            problems.append("no code signature, which arm64 macOS requires")
    else:
        check_signature(data, signature, problems)
    if symtab is None or dysymtab is None or trie is None:
        problems.append("no symbol table or no export trie")
        return

    symoff, _, stroff, _ = symtab
    _, _, iextdef, nextdef, iundef, nundef = dysymtab

    def names(first, count):
        return [cstring(data, stroff + struct.unpack_from("<I", data, symoff + 16 * i)[0])
                for i in range(first, first + count)]

    defined = set(names(iextdef, nextdef))
    exported = trie_names(args.objdump, args.library, arch)
    if exported != defined:
        problems.append("the export trie and the symbol table differ: trie only "
                        f"{sorted(exported - defined)[:10]}, symbol table only {sorted(defined - exported)[:10]}")
    foreign = sorted(set(names(iundef, nundef)) - provided)
    if foreign:
        problems.append(f"{len(foreign)} undefined symbols that libSystem does not export: " + " ".join(foreign[:20]))
    print(f"{arch}: {len(defined)} exports, {nundef} undefined symbols, all from libSystem"
          if not foreign else f"{arch}: {nundef} undefined symbols")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("library")
    parser.add_argument("--arch", required=True, choices=sorted(CPU_TYPES))
    parser.add_argument("--version", required=True)
    parser.add_argument("--minimum", required=True)
    parser.add_argument("--libsystem-stubs", required=True)
    parser.add_argument("--slices", help="the architectures of a universal file, comma-separated")
    parser.add_argument("--objdump", default="llvm-objdump-14", help="LLVM's objdump, which reads the export trie")
    args = parser.parse_args()
    if not os.path.exists(args.library):
        print(f"skipped: {args.library} is absent (the macOS build has not run)")
        return
    with open(args.library, "rb") as f:
        data = f.read()
    problems = []
    found = slices(data)
    expected = args.slices.split(",") if args.slices else [args.arch]
    arch_of = {v: k for k, v in CPU_TYPES.items()}
    found_names = [arch_of.get(cputype, hex(cputype)) for cputype, _ in found]
    if sorted(found_names) != sorted(expected):
        problems.append(f"slices {found_names}, not {expected}")
    chosen = [body for cputype, body in found if cputype == CPU_TYPES[args.arch]]
    if len(chosen) == 1:
        check_slice(chosen[0], args.arch, args, libsystem_symbols(args.libsystem_stubs, args.arch), problems)
    else:
        problems.append(f"{len(chosen)} {args.arch} slices")
    if problems:
        print(f"{args.library} ({args.arch}):")
        for p in problems:
            print("  " + p)
        sys.exit(1)
    print(f"{args.library} ({args.arch}): as a macOS host expects")


if __name__ == "__main__":
    main()
