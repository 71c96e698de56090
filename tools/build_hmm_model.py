#!/usr/bin/env python3
"""Build the HMM emission tables data/hmm_emission.tsv from the dictionary.

The HMM labels each Han character as B (first character of a word of two
or more), E (last character of such a word), M (inner character of a word of
three or more) or S (a word of one character). The engine runs it only on
stretches that the dictionary route cut into single characters none of which
starts a longer dictionary word there: such a stretch is either a row of
one-character words or a word the dictionary lacks (a name, a transliteration,
a new compound). The tables are estimated from data/dict.txt (built by
tools/build_dict.py) to fit that job:

* S: every one-character entry with its frequency, so that P(char | S) is
  the share of the character among one-character words of running text
  (的, 了, 在 lead; surnames carry the counts of the names cut from them).
* B, M, E: the multi-character entries, each counted once, those of
  frequency 1 (the dictionary's hapax words) with weight 1 and all others
  with weight OTHER_WEIGHT. Words the dictionary lacks resemble its rarest
  words (given names, transliterations, technical compounds) far more than
  its common ones, which never reach the HMM since the route finds them;
  the small weight of the others only gives every character seen in a
  position a cell (研 ends 科研 but no hapax word), so that a new word may
  end in it. Weighting B/M/E by frequency instead made the HMM glue rows of
  function words (这是, 一位) and cost 1 to 3 points of F-score.
* Only entries made entirely of characters in U+4E00..U+9FD5 (the range the
  HMM decodes) are counted; an entry holding any other character is skipped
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

REPO_ROOT = Path(__file__).resolve().parent.parent
DEFAULT_DICT = REPO_ROOT / "data" / "dict.txt"
DEFAULT_OUTPUT = REPO_ROOT / "data" / "hmm_emission.tsv"

STATES = ("B", "E", "M", "S")
HAN_FIRST, HAN_LAST = 0x4E00, 0x9FD5
ALPHA = 0.5
# Multi-character entries up to this frequency shape the B, M and E tables;
# the others count with OTHER_WEIGHT.
RARE_MAX = 1
OTHER_WEIGHT = 0.01


def is_hmm_char(ch: str) -> bool:
    return HAN_FIRST <= ord(ch) <= HAN_LAST


def labels(word: str) -> str:
    """The B/M/E/S label of every character of a word."""
    if len(word) == 1:
        return "S"
    return "B" + "M" * (len(word) - 2) + "E"


def weight(word: str, freq: int) -> float:
    """One-character words by frequency; longer words once, rare ones fully."""
    if len(word) == 1:
        return float(freq)
    return 1.0 if freq <= RARE_MAX else OTHER_WEIGHT


def count_states(word_freqs: dict[str, int]) -> dict[str, dict[str, float]]:
    """{state: {char: weighted count}} over words of HMM characters only."""
    counts: dict[str, dict[str, float]] = {s: {} for s in STATES}
    # Sorted so that the float sums, and so the output, are reproducible.
    for word in sorted(word_freqs):
        if not all(is_hmm_char(ch) for ch in word):
            continue
        w = weight(word, word_freqs[word])
        if w <= 0:
            continue
        for ch, state in zip(word, labels(word)):
            table = counts[state]
            table[ch] = table.get(ch, 0.0) + w
    return counts


def read_dict(path: Path) -> dict[str, int]:
    """{word: freq} of a ``word freq [tag]`` dictionary file."""
    freqs: dict[str, int] = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        fields = line.split()
        if len(fields) >= 2 and fields[1].isdigit():
            freqs[fields[0]] = int(fields[1])
    return freqs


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


def build(dictionary: Path) -> dict[str, dict[str, float]]:
    return log_probs(count_states(read_dict(dictionary)))


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--dict", type=Path, default=DEFAULT_DICT,
                        help="dictionary to learn from (default: %(default)s)")
    parser.add_argument("--output", type=Path, default=DEFAULT_OUTPUT,
                        help="TSV to write (default: %(default)s)")
    args = parser.parse_args(argv)
    if not args.dict.is_file():
        print(f"{args.dict} not found; run tools/build_dict.py first", file=sys.stderr)
        return 2

    probs = build(args.dict)
    args.output.parent.mkdir(parents=True, exist_ok=True)
    args.output.write_bytes(format_tsv(probs).encode("utf-8"))
    sizes = ", ".join(f"{s} {len(probs[s])}" for s in STATES)
    chars = len(set().union(*(probs[s].keys() for s in STATES)))
    print(f"{args.output}: {chars} characters; entries {sizes}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
