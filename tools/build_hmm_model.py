#!/usr/bin/env python3
"""Build the HMM emission tables data/hmm_emission.tsv from the word lists.

The HMM labels each Han character as B (first character of a word of two
or more), E (last character of such a word), M (inner character of a word of
three or more) or S (a word of one character). For every character this
script estimates P(char | state) from the words of the essay list:

* Each word counts with its corpus frequency: a word used f times puts
  weight f on each of its characters' labels, so the tables are the label
  frequencies of the characters in running text. Damping the weight (sqrt,
  log) was tried and rejected: the S table is dominated by thousands of rare
  characters listed alone, and damping lets them outweigh the common
  function words (的 would then be likelier as E than as S), and it lowered
  HMM-only segmentation F-score by 4 to 22 points.
* Only words made entirely of characters in U+4E00..U+9FD5 (the range the
  HMM decodes) are counted; a word holding any other character is skipped
  whole, since dropping single characters would mislabel the rest.
* Smoothing: add-ALPHA (ALPHA = 0.5) on observed cells only,
  P(c | s) = (count(c, s) + ALPHA) / (total(s) + ALPHA * cells(s)),
  where cells(s) is the number of characters seen in state s. A character
  never seen in a state gets no cell, which the engine reads as -3.14e100.

Output: header ``char<TAB>B<TAB>E<TAB>M<TAB>S``, then one line per character
in code-point order with the four natural-log probabilities written with
repr(float) (shortest round-trip form), an empty field for a missing cell.
"""

from __future__ import annotations

import argparse
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from build_dict import DEFAULT_SOURCES, REPO_ROOT, missing_sources, read_essay  # noqa: E402

DEFAULT_OUTPUT = REPO_ROOT / "data" / "hmm_emission.tsv"

STATES = ("B", "E", "M", "S")
HAN_FIRST, HAN_LAST = 0x4E00, 0x9FD5
ALPHA = 0.5


def is_hmm_char(ch: str) -> bool:
    return HAN_FIRST <= ord(ch) <= HAN_LAST


def labels(word: str) -> str:
    """The B/M/E/S label of every character of a word."""
    if len(word) == 1:
        return "S"
    return "B" + "M" * (len(word) - 2) + "E"


def weight(freq: int) -> float:
    return float(freq)


def count_states(word_freqs: dict[str, int]) -> dict[str, dict[str, float]]:
    """{state: {char: weighted count}} over words of HMM characters only."""
    counts: dict[str, dict[str, float]] = {s: {} for s in STATES}
    # Sorted so that the float sums, and so the output, are reproducible.
    for word in sorted(word_freqs):
        if not all(is_hmm_char(ch) for ch in word):
            continue
        w = weight(word_freqs[word])
        if w <= 0:
            continue
        for ch, state in zip(word, labels(word)):
            table = counts[state]
            table[ch] = table.get(ch, 0.0) + w
    return counts


def log_probs(counts: dict[str, dict[str, float]], alpha: float = ALPHA):
    """{state: {char: ln P(char | state)}} with add-alpha on observed cells."""
    probs: dict[str, dict[str, float]] = {}
    for state, table in counts.items():
        denominator = sum(table.values()) + alpha * len(table)
        probs[state] = {
            ch: math.log((c + alpha) / denominator) for ch, c in table.items()
        }
    return probs


def format_tsv(probs: dict[str, dict[str, float]]) -> str:
    chars = sorted(set().union(*(probs[s].keys() for s in STATES)), key=ord)
    lines = ["\t".join(("char",) + STATES)]
    for ch in chars:
        cells = [repr(probs[s][ch]) if ch in probs[s] else "" for s in STATES]
        lines.append("\t".join([ch] + cells))
    return "\n".join(lines) + "\n"


def build(sources: Path) -> dict[str, dict[str, float]]:
    return log_probs(count_states(read_essay(sources)))


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sources", type=Path, default=DEFAULT_SOURCES,
                        help="directory of the source data (default: %(default)s)")
    parser.add_argument("--output", type=Path, default=DEFAULT_OUTPUT,
                        help="TSV to write (default: %(default)s)")
    args = parser.parse_args(argv)
    if error := missing_sources(args.sources):
        print(error, file=sys.stderr)
        return 2

    probs = build(args.sources)
    args.output.parent.mkdir(parents=True, exist_ok=True)
    args.output.write_bytes(format_tsv(probs).encode("utf-8"))
    sizes = ", ".join(f"{s} {len(probs[s])}" for s in STATES)
    chars = len(set().union(*(probs[s].keys() for s in STATES)))
    print(f"{args.output}: {chars} characters; entries {sizes}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
