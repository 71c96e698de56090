#!/usr/bin/env python3
"""Generate engine/keywords/builtin_idf_table.cpp from data/idf.txt.

The table text has one ``word idf`` per line. It is read by the rules of the
run-time reader (engine/keywords/idf_table.cpp): each line is trimmed and
split at runs of Unicode White_Space; a line needs a word and a decimal
number, further fields are ignored; a word on several lines keeps its last
value, and the median is taken over every accepted line. Values are scaled
as the extractor ranks them: IDF × 10^10 in double precision, truncated.

The C++ source holds what the extractor looks words up in, ready to use:

* the distinct scaled values, ascending;
* one record per word: the word, a space, the index of its value in a fixed
  number of hex digits, a line feed. Records are grouped by the byte length
  of the word, and each group is a hash table of fixed-size records: a word
  lies at the slot its hash gives (table_hash, the same in C++), or at the
  next free one, linear probing, at most two thirds of the slots used. An
  empty slot is a record that begins with a space, which no word does. The
  records go into raw string literals, one record per source line, which
  compile fast;
* per group: the word length, the offset of its first slot, the slots;
* the median and the number of words.

Regenerate after data/idf.txt changes: python3 tools/gen_idf_table.py
With --check nothing is written: the source is regenerated in memory and the
script exits with status 1 if the file on disk differs.
"""

from __future__ import annotations

import argparse
import re
import sys
from pathlib import Path

from generated_source import write_or_check

REPO_ROOT = Path(__file__).resolve().parent.parent
DEFAULT_TABLE = REPO_ROOT / "data" / "idf.txt"
DEFAULT_OUTPUT = REPO_ROOT / "engine" / "keywords" / "builtin_idf_table.cpp"

# Unicode White_Space.
WHITE_SPACE = re.compile(
    "[\u0009-\u000D\u0020\u0085\u00A0\u1680\u2000-\u200A\u2028\u2029\u202F\u205F\u3000]+")
# The syntax the run-time reader accepts for the number field.
NUMBER = re.compile(
    r"[+-]?(?:(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?|(?i:inf|infinity|nan))")
LITERAL_END = ')idf"'
CHUNK_BYTES = 60000
VALUES_PER_LINE = 6
U64_MAX = 2**64 - 1
MASK64 = U64_MAX


def mix64(h: int) -> int:
    h ^= h >> 33
    h = (h * 0xFF51AFD7ED558CCD) & MASK64
    h ^= h >> 33
    h = (h * 0xC4CEB9FE1A85EC53) & MASK64
    h ^= h >> 33
    return h


def table_hash(word: bytes) -> int:
    """FNV-1a over the bytes, then the MurmurHash3 finaliser."""
    h = 0xCBF29CE484222325
    for byte in word:
        h = ((h ^ byte) * 0x100000001B3) & MASK64
    return mix64(h)


def slots_for(count: int) -> int:
    return count + count // 2 + 1


class TableError(Exception):
    pass


def ranking_key(x: float) -> int:
    scaled = x * 1e10
    if not scaled > 0.0:  # negative, zero or NaN
        return 0
    if scaled >= 18446744073709551616.0:
        return U64_MAX
    return int(scaled)


def read_table(text: str) -> tuple[dict[str, int], list[int]]:
    """The words with their last scaled value, and the pool of every
    accepted line's value."""
    words: dict[str, int] = {}
    pool: list[int] = []
    for line in text.split("\n"):
        fields = [f for f in WHITE_SPACE.split(line) if f]
        if len(fields) < 2 or not NUMBER.fullmatch(fields[1]):
            continue
        scaled = ranking_key(float(fields[1]))
        words[fields[0]] = scaled
        pool.append(scaled)
    return words, pool


def median_of(pool: list[int]) -> int:
    if not pool:
        return 0
    return sorted(pool, reverse=True)[len(pool) // 2]


def check_word(word: str) -> None:
    if any(ord(c) < 0x20 or ord(c) == 0x7F for c in word):
        raise TableError(f"word {word!r} holds a control character")
    if LITERAL_END in word:
        raise TableError(f"word {word!r} holds the literal delimiter {LITERAL_END}")


def render_cpp(words: dict[str, int], pool: list[int]) -> str:
    values = sorted(set(words.values()))
    index_of = {v: i for i, v in enumerate(values)}
    digits = max(1, (len(values) - 1).bit_length() + 3 >> 2)
    by_length: dict[int, list[tuple[bytes, int]]] = {}
    for word, scaled in words.items():
        check_word(word)
        encoded = word.encode("utf-8")
        by_length.setdefault(len(encoded), []).append((encoded, index_of[scaled]))

    groups = []  # (word bytes, offset, slots)
    literal_lines: list[str] = []
    offset = 0
    chunk = 0
    for length in sorted(by_length):
        entries = sorted(by_length[length])
        slots: list[str | None] = [None] * slots_for(len(entries))
        for encoded, index in entries:
            at = table_hash(encoded) % len(slots)
            while slots[at] is not None:
                at = (at + 1) % len(slots)
            slots[at] = f"{encoded.decode('utf-8')} {index:0{digits}x}\n"
        empty = " " + "." * (length + digits) + "\n"
        groups.append((length, offset, len(slots)))
        size = length + digits + 2
        for record in slots:
            if record is None:
                record = empty
            if chunk + size > CHUNK_BYTES or not literal_lines:
                literal_lines.append(')idf"\nR"idf(' if literal_lines else 'R"idf(')
                chunk = 0
            literal_lines.append(record)
            chunk += size
            offset += size
    literal = "".join(literal_lines) + ')idf"' if literal_lines else '""'

    out = [
        "// Generated by tools/gen_idf_table.py from data/idf.txt; do not edit.",
        "// Regenerate: python3 tools/gen_idf_table.py",
        "// The built-in IDF table, laid out for lookup (see idf_table.hpp).",
        "",
        '#include "engine/keywords/idf_table.hpp"',
        "",
        "namespace morvik::keywords {",
        "",
        "namespace {",
        "",
        f"constexpr std::size_t kWords = {len(words)};",
        f"constexpr std::uint64_t kMedian = {median_of(pool)}u;",
        f"constexpr unsigned kValueDigits = {digits};",
        "",
        "// The distinct scaled values, ascending.",
        "constexpr std::uint64_t kValues[] = {",
    ]
    for start in range(0, len(values), VALUES_PER_LINE):
        out.append("    " + " ".join(f"{v}u," for v in values[start:start + VALUES_PER_LINE]))
    if not values:
        out.append("    0u,  // unused: the table is empty")
    out += [
        "};",
        "",
        "// Word bytes, offset of the first slot, number of slots.",
        "constexpr IdfTable::Group kGroups[] = {",
    ]
    for length, first, count in groups:
        out.append(f"    {{{length}, {first}, {count}}},")
    if not groups:
        out.append("    {0, 0, 0},  // unused: the table is empty")
    out += [
        "};",
        "",
        "// Per slot: word SP value-index LF, or an empty slot (a space first).",
        "constexpr char kRecords[] =",
        literal + ";",
        "",
        "}  // namespace",
        "",
        "const IdfTable& builtin_idf_table() {",
        "    static constexpr IdfTable table(std::string_view(kRecords, sizeof kRecords - 1),",
        f"                                    std::span(kGroups, {len(groups)}),",
        f"                                    std::span(kValues, {len(values)}), kValueDigits, kWords, kMedian);",
        "    return table;",
        "}",
        "",
        "}  // namespace morvik::keywords",
        "",
    ]
    return "\n".join(out)


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--table", type=Path, default=DEFAULT_TABLE,
                        help="IDF table text to read (default: %(default)s)")
    parser.add_argument("--output", type=Path, default=DEFAULT_OUTPUT,
                        help="C++ file to write or check (default: %(default)s)")
    parser.add_argument("--check", action="store_true",
                        help="write nothing; fail if the C++ file is not what the table gives")
    args = parser.parse_args(argv)

    try:
        words, pool = read_table(args.table.read_bytes().decode("utf-8"))
        if not words:
            raise TableError("no line holds a word and a number")
        cpp = render_cpp(words, pool).encode("utf-8")
    except (OSError, UnicodeDecodeError, TableError) as error:
        print(f"{args.table}: {error}", file=sys.stderr)
        return 2

    return write_or_check(args.output, cpp, args.table, "gen_idf_table.py", f"{len(words)} words", args.check)


if __name__ == "__main__":
    sys.exit(main())
