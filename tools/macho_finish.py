#!/usr/bin/env python3
"""Finishes a macOS dylib linked by Zig 0.11, whose linker takes neither an
exported-symbols list nor a compatibility version:

  macho_finish.py DYLIB --export '_morvik_*' --compatibility-version 0.0.0

- Only the global symbols that match an --export pattern stay exported: the
  others (the statically linked libc++ and libc++abi) leave the export trie
  and become local symbols of the symbol table, as an exported-symbols list
  makes them.
- The compatibility version of LC_ID_DYLIB is set.
- LC_UUID is made from the file's contents. Zig's linker hashes the file
  in as many chunks as the machine has processors, so its UUID differs
  from one machine to the next.
- An ad-hoc code signature (always there on arm64) is brought up to date:
  the hash of every page that changed.

The file is rewritten in place (through a temporary file). Running it again
on a finished file changes nothing.
"""

import argparse
import fnmatch
import hashlib
import os
import struct
import sys
import tempfile

MH_MAGIC_64 = 0xFEEDFACF
MH_DYLIB = 0x6
LC_SYMTAB = 0x2
LC_DYSYMTAB = 0xB
LC_ID_DYLIB = 0xD
LC_UUID = 0x1B
LC_CODE_SIGNATURE = 0x1D
LC_DYLD_INFO_ONLY = 0x80000022
LC_DYLD_EXPORTS_TRIE = 0x80000033
LC_DYLD_CHAINED_FIXUPS = 0x80000034
N_EXT = 0x01
N_WEAK_DEF = 0x0080
INDIRECT_SYMBOL_LOCAL = 0x80000000
INDIRECT_SYMBOL_ABS = 0x40000000
CSMAGIC_EMBEDDED_SIGNATURE = 0xFADE0CC0
CSMAGIC_CODEDIRECTORY = 0xFADE0C02
CS_HASHTYPE_SHA256 = 2


class MachOError(Exception):
    pass


def uleb(data, at):
    value = shift = 0
    while True:
        if at >= len(data):
            raise MachOError("truncated ULEB128 in the export trie")
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def encode_uleb(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        out.append(byte | (0x80 if value else 0))
        if not value:
            return bytes(out)


def read_trie(trie):
    """name -> the terminal payload (flags and address, as encoded)."""
    exports = {}
    stack = [(0, b"")]
    seen = set()
    while stack:
        at, prefix = stack.pop()
        if at in seen or at >= len(trie):
            raise MachOError("the export trie has a loop or an offset outside it")
        seen.add(at)
        size, at = uleb(trie, at)
        if size:
            exports[prefix.decode()] = bytes(trie[at:at + size])
        at += size
        children = trie[at]
        at += 1
        for _ in range(children):
            end = trie.index(b"\0", at)
            edge = trie[at:end]
            child, at = uleb(trie, end + 1)
            stack.append((child, prefix + edge))
    return exports


def write_trie(exports):
    """A root whose edges are the whole names, each to its terminal node."""
    names = sorted(exports)
    terminals = [encode_uleb(len(exports[n])) + exports[n] + b"\0" for n in names]
    # The root's size depends on the offsets it holds, and they on it.
    root_size = 0
    while True:
        offsets, at = [], root_size
        for t in terminals:
            offsets.append(at)
            at += len(t)
        root = bytearray(b"\0" + bytes([len(names)]))
        for name, offset in zip(names, offsets):
            root += name.encode() + b"\0" + encode_uleb(offset)
        if len(root) == root_size:
            return bytes(root) + b"".join(terminals)
        root_size = len(root)


def parse_version(text):
    parts = text.split(".")
    if not 1 <= len(parts) <= 3 or not all(p.isdigit() for p in parts):
        raise MachOError(f"'{text}' is not a version X[.Y[.Z]]")
    x, y, z = (int(p) for p in parts + ["0"] * (3 - len(parts)))
    if x > 0xFFFF or y > 0xFF or z > 0xFF:
        raise MachOError(f"'{text}' does not fit a Mach-O version (65535.255.255)")
    return (x << 16) | (y << 8) | z


def load_commands(data):
    magic, _, _, filetype, ncmds, sizeofcmds, _, _ = struct.unpack_from("<8I", data, 0)
    if magic != MH_MAGIC_64:
        raise MachOError("not a thin 64-bit little-endian Mach-O file")
    if filetype != MH_DYLIB:
        raise MachOError("not a dylib")
    at = 32
    commands = []
    for _ in range(ncmds):
        cmd, size = struct.unpack_from("<2I", data, at)
        if size < 8 or at + size > 32 + sizeofcmds:
            raise MachOError("a load command runs past the header")
        commands.append((cmd, at))
        at += size
    return commands


def finish(data, patterns, compatibility):
    commands = load_commands(data)
    by_cmd = {}
    for cmd, at in commands:
        by_cmd.setdefault(cmd, at)
    for needed in (LC_ID_DYLIB, LC_SYMTAB, LC_DYSYMTAB):
        if needed not in by_cmd:
            raise MachOError(f"no load command {needed:#x}")
    if LC_DYLD_CHAINED_FIXUPS in by_cmd:
        raise MachOError("chained fixups are not handled")

    struct.pack_into("<I", data, by_cmd[LC_ID_DYLIB] + 20, compatibility)

    # ---- The symbol table: hidden definitions move to the locals ----
    symoff, nsyms, stroff, strsize = struct.unpack_from("<4I", data, by_cmd[LC_SYMTAB] + 8)
    dysym = by_cmd[LC_DYSYMTAB]
    ilocal, nlocal, iextdef, nextdef, iundef, nundef = struct.unpack_from("<6I", data, dysym + 8)
    indirectoff, nindirect, _, nextrel = struct.unpack_from("<4I", data, dysym + 8 + 12 * 4)
    if nextrel:
        raise MachOError("external relocations are not handled")
    if ilocal != 0 or iextdef != nlocal or iundef != iextdef + nextdef or iundef + nundef != nsyms:
        raise MachOError("the symbol table is not in the order locals, definitions, undefined")

    def name(index):
        strx = struct.unpack_from("<I", data, symoff + 16 * index)[0]
        if strx >= strsize:
            raise MachOError("a symbol name lies outside the string table")
        return data[stroff + strx:data.index(b"\0", stroff + strx)].decode()

    def exported(symbol):
        return any(fnmatch.fnmatchcase(symbol, p) for p in patterns)

    definitions = range(iextdef, iextdef + nextdef)
    hidden = [i for i in definitions if not exported(name(i))]
    kept = [i for i in definitions if exported(name(i))]
    if not kept:
        raise MachOError("no global symbol matches " + " ".join(patterns))
    kept_names = {name(i) for i in kept}
    order = hidden + kept
    entries = [bytearray(data[symoff + 16 * i:symoff + 16 * i + 16]) for i in order]
    for entry in entries[:len(hidden)]:
        entry[4] &= ~N_EXT & 0xFF
        desc = struct.unpack_from("<H", entry, 6)[0] & ~N_WEAK_DEF
        struct.pack_into("<H", entry, 6, desc)
    for slot, entry in enumerate(entries):
        data[symoff + 16 * (iextdef + slot):symoff + 16 * (iextdef + slot) + 16] = entry
    moved = {old: iextdef + slot for slot, old in enumerate(order)}
    for k in range(nindirect):
        at = indirectoff + 4 * k
        index = struct.unpack_from("<I", data, at)[0]
        if not index & (INDIRECT_SYMBOL_LOCAL | INDIRECT_SYMBOL_ABS) and index in moved:
            struct.pack_into("<I", data, at, moved[index])
    struct.pack_into("<4I", data, dysym + 8, 0, nlocal + len(hidden), iextdef + len(hidden), len(kept))

    # ---- The export trie ----
    if LC_DYLD_EXPORTS_TRIE in by_cmd:
        field = by_cmd[LC_DYLD_EXPORTS_TRIE] + 8
    elif LC_DYLD_INFO_ONLY in by_cmd:
        field = by_cmd[LC_DYLD_INFO_ONLY] + 8 + 4 * 8
    else:
        raise MachOError("no export trie")
    trie_off, trie_size = struct.unpack_from("<2I", data, field)
    exports = read_trie(data[trie_off:trie_off + trie_size])
    missing = kept_names - set(exports)
    if missing:
        raise MachOError("global symbols missing from the export trie: " + " ".join(sorted(missing)))
    trie = write_trie({n: exports[n] for n in kept_names})
    trie += b"\0" * (-len(trie) % 8)
    if len(trie) > trie_size:
        raise MachOError("the new export trie is larger than the old one")
    data[trie_off:trie_off + trie_size] = trie + b"\0" * (trie_size - len(trie))
    struct.pack_into("<2I", data, field, trie_off, len(trie))

    # ---- The UUID, from everything but itself and the signature ----
    signed = len(data)
    if LC_CODE_SIGNATURE in by_cmd:
        signed = struct.unpack_from("<I", data, by_cmd[LC_CODE_SIGNATURE] + 8)[0]
    if LC_UUID in by_cmd:
        at = by_cmd[LC_UUID] + 8
        data[at:at + 16] = bytes(16)
        uuid = bytearray(hashlib.md5(data[:signed]).digest())
        # A name-based UUID (version 3), as Apple's linker makes it.
        uuid[6] = (uuid[6] & 0x0F) | 0x30
        uuid[8] = (uuid[8] & 0x3F) | 0x80
        data[at:at + 16] = uuid

    # ---- The code signature ----
    if LC_CODE_SIGNATURE in by_cmd:
        resign(data, *struct.unpack_from("<2I", data, by_cmd[LC_CODE_SIGNATURE] + 8))
    return len(hidden), len(kept)


def resign(data, sig_off, sig_size):
    magic, _, count = struct.unpack_from(">3I", data, sig_off)
    if magic != CSMAGIC_EMBEDDED_SIGNATURE:
        raise MachOError("the code signature is not an embedded signature")
    for k in range(count):
        _, offset = struct.unpack_from(">2I", data, sig_off + 12 + 8 * k)
        cd = sig_off + offset
        if struct.unpack_from(">I", data, cd)[0] != CSMAGIC_CODEDIRECTORY:
            continue
        hash_offset, _, _, n_code, code_limit = struct.unpack_from(">IIIII", data, cd + 16)
        hash_size, hash_type, _, page_log = struct.unpack_from(">4B", data, cd + 36)
        if hash_type != CS_HASHTYPE_SHA256 or hash_size != 32:
            raise MachOError(f"code directory hash type {hash_type} is not handled")
        page = 1 << page_log
        if n_code != (code_limit + page - 1) // page or code_limit > sig_off:
            raise MachOError("the code directory does not cover the file up to its signature")
        for slot in range(n_code):
            start = slot * page
            digest = hashlib.sha256(data[start:min(start + page, code_limit)]).digest()
            at = cd + hash_offset + 32 * slot
            data[at:at + 32] = digest


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("dylib")
    parser.add_argument("--export", action="append", required=True, metavar="PATTERN",
                        help="global symbols to keep exported (fnmatch pattern; may repeat)")
    parser.add_argument("--compatibility-version", required=True)
    args = parser.parse_args()
    try:
        with open(args.dylib, "rb") as f:
            data = bytearray(f.read())
        hidden, kept = finish(data, args.export, parse_version(args.compatibility_version))
    except (MachOError, OSError, struct.error, ValueError) as e:
        sys.exit(f"{args.dylib}: {e}")
    directory = os.path.dirname(os.path.abspath(args.dylib))
    mode = os.stat(args.dylib).st_mode & 0o7777
    with tempfile.NamedTemporaryFile(dir=directory, delete=False) as out:
        out.write(data)
    os.chmod(out.name, mode)
    os.replace(out.name, args.dylib)
    print(f"{args.dylib}: {kept} symbols exported, {hidden} made local")


if __name__ == "__main__":
    main()
