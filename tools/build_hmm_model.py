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
* Smoothing: add-alpha on observed cells only,
  P(c | s) = (count(c, s) + alpha) / (total(s) + alpha * cells(s)),
  alpha = ALPHA = 0.5, where cells(s) is the number of characters seen in
  state s. A character never seen in a state gets no cell, which the engine
  reads as -3.14e100.
* Fixed rows: the tables must hold FIXED_ROWS exactly, values of a model
  trained on another scale. The derived values are brought onto that scale
  by a per-state offset added to ln P, chosen to minimise the squared
  distance (in nats) between the derived and the fixed values of those 20
  cells, under one condition: no derived cell may exceed the largest value
  of its state's table (TABLE_MAXIMA), so that the fixed rows keep their
  places (一 the largest B value, 国 the largest E, 的 the largest S). The
  fixed values then replace the derived ones.
  --fit-smoothing chooses alpha by the same distance among ALPHAS. It is
  off: the distance falls as alpha grows up to about 500, because heavy
  smoothing flattens the largest cells under the cap, and such a table
  cuts worse (PKU test F1 0.868 against 0.902 with alpha 0.5).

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
# The smoothing constants that --fit-smoothing tries, and the calibration's
# margin: a derived cell stays this far below its table's largest value.
ALPHAS = (0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0,
          500.0, 1000.0, 2000.0)
MAXIMUM_MARGIN = 1e-6
# Multi-character entries up to this frequency shape the B, M and E tables;
# the others count with OTHER_WEIGHT.
RARE_MAX = 1
OTHER_WEIGHT = 0.01


# Rows every emission table holds exactly, (B, E, M, S) natural logs.
FIXED_ROWS: dict[str, tuple[float, float, float, float]] = {
    "的": (-8.392936, -6.412328, -7.241997, -2.240177),
    "一": (-3.654498, -6.044988, -4.428159, -4.92369),
    "国": (-5.037422, -4.505006, -4.124625, -6.906341),
    "了": (-7.786884, -6.658736, -8.570178, -3.523362),
    "中": (-4.596743, -5.476939, -5.253194, -4.813558),
}
# The largest value of each state's table; the first three are fixed cells
# (一 in B, 国 in E, 的 in S).
TABLE_MAXIMA = {"B": -3.654498, "E": -4.505006, "M": -3.836586, "S": -2.240177}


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


def log_probs(counts: dict[str, dict[str, float]], alpha: float):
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


class Calibration:
    def __init__(self, alpha: float, offsets: dict[str, float], distance: float):
        self.alpha = alpha
        self.offsets = offsets
        self.distance = distance  # sum of squared differences over the fixed cells


def calibrate_offsets(probs: dict[str, dict[str, float]]) -> tuple[dict[str, float], float]:
    """Per-state offsets nearest to the fixed rows under the maximum condition.

    For one state the squared distance is a parabola in the offset, lowest
    at the mean difference; the condition caps the offset, so the best
    admissible offset is the smaller of the two.
    """
    offsets, distance = {}, 0.0
    for i, state in enumerate(STATES):
        table = probs[state]
        diffs = [row[i] - table.get(ch, row[i]) for ch, row in FIXED_ROWS.items()]
        others = [v for ch, v in table.items() if ch not in FIXED_ROWS]
        cap = TABLE_MAXIMA[state] - MAXIMUM_MARGIN - max(others, default=-math.inf)
        offset = min(sum(diffs) / len(diffs), cap)
        offsets[state] = offset
        distance += sum((d - offset) ** 2 for d in diffs)
    return offsets, distance


def calibrate(counts: dict[str, dict[str, float]], alphas=(ALPHA,)) -> Calibration:
    """The smoothing constant (among `alphas`) and the offsets that bring the
    table nearest the fixed rows."""
    best = None
    for alpha in alphas:
        offsets, distance = calibrate_offsets(log_probs(counts, alpha))
        if best is None or distance < best.distance:
            best = Calibration(alpha, offsets, distance)
    return best


def apply(probs: dict[str, dict[str, float]], calibration: Calibration):
    """The derived table on the fixed rows' scale, holding the fixed rows."""
    out = {}
    for i, state in enumerate(STATES):
        offset = calibration.offsets[state]
        table = {ch: v + offset for ch, v in probs[state].items()}
        for ch, row in FIXED_ROWS.items():
            table[ch] = row[i]
        out[state] = table
    return out


def check_maxima(probs: dict[str, dict[str, float]]) -> list[str]:
    """Problems with the fixed rows' places, empty if there are none."""
    problems = []
    for i, state in enumerate(STATES):
        table, maximum = probs[state], TABLE_MAXIMA[state]
        above = sorted(ch for ch, v in table.items() if v > maximum)
        if above:
            problems.append(f"{state}: {above[0]} {table[above[0]]} exceeds {maximum}")
        holders = [ch for ch, row in FIXED_ROWS.items() if row[i] == maximum]
        rivals = sorted(ch for ch, v in table.items() if v == maximum and ch not in holders)
        if rivals:
            problems.append(f"{state}: {rivals[0]} ties with the largest value {maximum}")
    return problems


def build(dictionary: Path, fit_smoothing: bool = False):
    """(the tables, the calibration that made them)."""
    counts = count_states(read_dict(dictionary))
    calibration = calibrate(counts, ALPHAS if fit_smoothing else (ALPHA,))
    probs = apply(log_probs(counts, calibration.alpha), calibration)
    if problems := check_maxima(probs):
        raise SystemExit("build_hmm_model: " + "; ".join(problems))
    return probs, calibration


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--dict", type=Path, default=DEFAULT_DICT,
                        help="dictionary to learn from (default: %(default)s)")
    parser.add_argument("--output", type=Path, default=DEFAULT_OUTPUT,
                        help="TSV to write (default: %(default)s)")
    parser.add_argument("--fit-smoothing", action="store_true",
                        help="choose the smoothing constant by the distance to the fixed rows too")
    parser.add_argument("--check", action="store_true",
                        help="write nothing; status 1 if the TSV is not what the dictionary gives")
    args = parser.parse_args(argv)
    if not args.dict.is_file():
        print(f"{args.dict} not found; run tools/build_dict.py first", file=sys.stderr)
        return 2

    probs, calibration = build(args.dict, args.fit_smoothing)
    text = format_tsv(probs).encode("utf-8")
    if args.check:
        if not args.output.is_file() or args.output.read_bytes() != text:
            print(f"{args.output} is not what {args.dict} gives; rerun tools/build_hmm_model.py",
                  file=sys.stderr)
            return 1
        return 0
    args.output.parent.mkdir(parents=True, exist_ok=True)
    args.output.write_bytes(text)
    offsets = ", ".join(f"{s} {calibration.offsets[s]:+.4f}" for s in STATES)
    print(f"calibration: alpha {calibration.alpha}, offsets {offsets}, squared distance "
          f"{calibration.distance:.4f} over {4 * len(FIXED_ROWS)} fixed cells", file=sys.stderr)
    sizes = ", ".join(f"{s} {len(probs[s])}" for s in STATES)
    chars = len(set().union(*(probs[s].keys() for s in STATES)))
    print(f"{args.output}: {chars} characters; entries {sizes}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
