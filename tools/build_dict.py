#!/usr/bin/env python3
"""Build the default dictionary data/dict.txt from the third-party word lists.

Output format: one entry per line, ``word freq`` (one space, unsigned
decimal frequency), UTF-8 without BOM, LF line ends, no header, sorted by
the UTF-8 bytes of the word. Running the script twice gives identical bytes.

Sources (under --sources, default ../shared/data/sources from the repo root):

* essay-zh-hans.txt, ``word<TAB>count`` (LGPL-3.0): every entry is taken
  with its corpus count as the frequency.
* thuocl/THUOCL_<list>.txt, ``word<TAB>DF`` (MIT): words of the lists in
  THUOCL_LISTS that the essay list lacks are added with an estimated
  frequency, see estimate_thuocl_freqs().

Lines whose word is empty or contains a white-space character, and lines
whose count is not a plain decimal number, are skipped.

The pipeline is read -> merge -> attach tags -> write, one function each, so
that further sources and the part-of-speech field can be slotted in.
"""

from __future__ import annotations

import argparse
import statistics
import sys
from dataclasses import dataclass
from pathlib import Path

REPO_ROOT = Path(__file__).resolve().parent.parent
DEFAULT_SOURCES = REPO_ROOT.parent / "shared" / "data" / "sources"
DEFAULT_OUTPUT = REPO_ROOT / "data" / "dict.txt"

# Unicode White_Space; a dictionary line is split on white space, so a word
# holding one of these could never be read back.
WHITE_SPACE = frozenset(
    [chr(c) for c in range(0x09, 0x0E)]
    + ["\u0020", "\u0085", "\u00a0", "\u1680"]
    + [chr(c) for c in range(0x2000, 0x200B)]
    + ["\u2028", "\u2029", "\u202f", "\u205f", "\u3000"]
)

# THUOCL lists whose missing words are added. Left out: poem (verse lines,
# not words), and law (long names of statutes and offices), diming (village
# and street names) and lishimingren (personal names), each of which lowered
# segmentation accuracy on news text when added.
THUOCL_LISTS = (
    "IT",
    "animal",
    "caijing",
    "car",
    "chengyu",
    "food",
    "medical",
)


@dataclass
class Entry:
    word: str
    freq: int
    tag: str = ""  # part-of-speech tag; empty until a tagging step fills it


def is_valid_word(word: str) -> bool:
    return bool(word) and not any(ch in WHITE_SPACE for ch in word)


def parse_count(text: str) -> int | None:
    """A plain decimal count (ASCII digits only), or None."""
    text = text.strip(" ")
    if not text or not (text.isascii() and text.isdigit()):
        return None
    return int(text)


def read_lines(path: Path) -> list[str]:
    """Lines of a UTF-8 file; accepts a BOM and LF, CRLF or bare CR line ends."""
    text = path.read_bytes().decode("utf-8-sig")
    return text.replace("\r\n", "\n").replace("\r", "\n").split("\n")


def read_word_counts(path: Path, strip_word: bool = False) -> dict[str, int]:
    """``word<TAB>count`` lines -> {word: count}; invalid lines are skipped.

    A word listed twice keeps its larger count.
    """
    counts: dict[str, int] = {}
    for line in read_lines(path):
        fields = line.split("\t")
        if len(fields) != 2:
            continue
        word, count_text = fields
        if strip_word:
            word = word.strip(" ")
        count = parse_count(count_text)
        if count is None or not is_valid_word(word):
            continue
        if count > counts.get(word, -1):
            counts[word] = count
    return counts


def read_essay(sources: Path) -> dict[str, int]:
    return read_word_counts(sources / "essay-zh-hans.txt")


def read_thuocl(sources: Path, lists=THUOCL_LISTS) -> dict[str, dict[str, int]]:
    """{list name: {word: DF}}. THUOCL pads some words with spaces."""
    return {
        name: read_word_counts(sources / "thuocl" / f"THUOCL_{name}.txt", strip_word=True)
        for name in lists
    }


def thuocl_scale(essay: dict[str, int], dfs: dict[str, int]) -> float:
    """Median of essay count / DF over the list's words that both sources hold."""
    ratios = [essay[w] / df for w, df in dfs.items() if df > 0 and w in essay]
    return statistics.median(ratios) if ratios else 0.0


def estimate_thuocl_freqs(
    essay: dict[str, int], thuocl: dict[str, dict[str, int]]
) -> dict[str, int]:
    """Frequencies for THUOCL words that the essay list lacks.

    DF counts documents in a corpus of its own, so it is mapped onto the
    essay scale per list: freq = max(1, round(DF * scale)), with scale the
    list's median essay-count/DF ratio over shared words. Words with DF 0
    carry no evidence and are left out. A word in several lists keeps the
    largest estimate.
    """
    estimates: dict[str, int] = {}
    for name in sorted(thuocl):
        dfs = thuocl[name]
        scale = thuocl_scale(essay, dfs)
        for word, df in dfs.items():
            if df == 0 or word in essay:
                continue
            freq = max(1, round(df * scale))
            if freq > estimates.get(word, 0):
                estimates[word] = freq
    return estimates


def merge(essay: dict[str, int], extra: dict[str, int]) -> list[Entry]:
    """Essay entries first-class; extra words only where essay has none."""
    merged = dict(extra)
    merged.update(essay)
    return [Entry(word, freq) for word, freq in merged.items()]


def attach_tags(entries: list[Entry], sources: Path) -> list[Entry]:
    """Hook for the part-of-speech field; entries stay untagged for now."""
    del sources
    return entries


def format_entry(entry: Entry) -> str:
    fields = [entry.word, str(entry.freq)]
    if entry.tag:
        fields.append(entry.tag)
    return " ".join(fields)


def write_dict(entries: list[Entry], output: Path) -> None:
    entries = sorted(entries, key=lambda e: e.word.encode("utf-8"))
    text = "".join(format_entry(e) + "\n" for e in entries)
    output.parent.mkdir(parents=True, exist_ok=True)
    output.write_bytes(text.encode("utf-8"))


def missing_sources(sources: Path) -> str | None:
    """An error message if the source directory lacks the essay list."""
    essay = sources / "essay-zh-hans.txt"
    if not essay.is_file():
        return f"{essay} not found; point --sources at the source data directory"
    return None


def build(sources: Path, with_thuocl: bool = True) -> list[Entry]:
    essay = read_essay(sources)
    extra = estimate_thuocl_freqs(essay, read_thuocl(sources)) if with_thuocl else {}
    return attach_tags(merge(essay, extra), sources)


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sources", type=Path, default=DEFAULT_SOURCES,
                        help="directory of the source data (default: %(default)s)")
    parser.add_argument("--output", type=Path, default=DEFAULT_OUTPUT,
                        help="dictionary to write (default: %(default)s)")
    parser.add_argument("--no-thuocl", action="store_true",
                        help="essay list only, without THUOCL words")
    args = parser.parse_args(argv)
    if error := missing_sources(args.sources):
        print(error, file=sys.stderr)
        return 2

    entries = build(args.sources, with_thuocl=not args.no_thuocl)
    write_dict(entries, args.output)
    total = sum(e.freq for e in entries)
    print(f"{args.output}: {len(entries)} entries, total frequency {total}",
          file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
