#!/usr/bin/env python3
"""Build the IDF table data/idf.txt for TF-IDF keyword extraction.

Output format: one entry per line, ``word idf`` (one space, the IDF with ten
fractional digits), UTF-8 without BOM, LF between lines and none after the
last, sorted by the UTF-8 bytes of the word, each word once. Running the
script twice gives identical bytes.

Vocabulary: every word of the default dictionary (--dict, default
data/dict.txt, lines ``word freq [tag]``) whose characters are all CJK
unified ideographs, single characters included. Rerun the script whenever
the dictionary changes.

Values:

* Measured: a word found in a THUOCL list (``word<TAB>DF``, DF the number of
  documents of the list's corpus that contain the word) gets ln(N / DF), N
  the document count of that corpus (CORPUS_OF_LIST, CORPUS_DOCUMENTS). A
  word in several lists gets the mean of its values.
* Estimated: every other word gets an IDF from its dictionary frequency f,
  see fit_estimate() and estimate(). The fit uses the words that have both
  a measured IDF and a corpus count of their own in the essay list (the
  dictionary frequencies of the other THUOCL words were themselves derived
  from DF, which would make the fit circular).

``--common-scale`` lowers each measured value by the fitted intercept of its
corpus minus that of the news corpus, so that measurements of the three
corpora and the estimates share one scale; the values of the CSDN and Sogou
lists are then no longer ln(N / DF). Off by default.

``--report`` prints the fit, its residuals and sample values to standard
error. ``--check`` writes nothing and exits with status 1 when the table
file differs from what the sources and the dictionary give (a dictionary
changed without rerunning the script).
"""

from __future__ import annotations

import argparse
import math
import statistics
import sys
from dataclasses import dataclass
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from dict_traditional import TraditionalForms, simplified_own_words, traditional_sources  # noqa: E402

REPO_ROOT = Path(__file__).resolve().parent.parent
DEFAULT_SOURCES = REPO_ROOT.parent / "shared" / "data" / "sources"
DEFAULT_DICT = REPO_ROOT / "data" / "dict.txt"
DEFAULT_OUTPUT = REPO_ROOT / "data" / "idf.txt"

# Document counts of the corpora the THUOCL lists were counted on
# (thuocl/README.md).
CORPUS_DOCUMENTS = {
    "csdn": 3_785_976,  # CSDN blogs, 2014-07 to 2016-07
    "sina": 8_421_097,  # Sina news, 2008-01 to 2016-11
    "sogou": 729_008_561,  # Sogou web corpus
}
CORPUS_OF_LIST = {
    "IT": "csdn",
    "caijing": "sina",
    "chengyu": "sina",
    "lishimingren": "sina",
    "poem": "sina",
    "medical": "sina",
    "diming": "sogou",
    "food": "sogou",
    "law": "sogou",
    "car": "sogou",
    "animal": "sogou",
}
# Estimated values are put on the scale of the news corpus: keywords are
# mostly wanted for news-like text.
ESTIMATE_CORPUS = "sina"

FRACTION_DIGITS = 10

# CJK Unified Ideographs: the main block and extensions A to I.
IDEOGRAPH_RANGES = (
    (0x4E00, 0x9FFF),
    (0x3400, 0x4DBF),
    (0x20000, 0x2A6DF),
    (0x2A700, 0x2B73F),
    (0x2B740, 0x2B81F),
    (0x2B820, 0x2CEAF),
    (0x2CEB0, 0x2EBEF),
    (0x2EBF0, 0x2EE5F),
    (0x30000, 0x3134F),
    (0x31350, 0x323AF),
)


def is_ideograph(ch: str) -> bool:
    cp = ord(ch)
    return any(lo <= cp <= hi for lo, hi in IDEOGRAPH_RANGES)


def is_han_word(word: str) -> bool:
    return bool(word) and all(is_ideograph(ch) for ch in word)


def read_lines(path: Path) -> list[str]:
    """Lines of a UTF-8 file; accepts a BOM and LF, CRLF or bare CR line ends."""
    text = path.read_bytes().decode("utf-8-sig")
    return text.replace("\r\n", "\n").replace("\r", "\n").split("\n")


def parse_count(text: str) -> int | None:
    """A plain decimal count (ASCII digits, padding spaces allowed), or None."""
    text = text.strip(" ")
    if not text or not (text.isascii() and text.isdigit()):
        return None
    return int(text)


def read_word_counts(path: Path) -> dict[str, int]:
    """``word<TAB>count`` lines -> {word: count}, padding stripped; malformed
    lines are skipped and a word listed twice keeps its larger count."""
    counts: dict[str, int] = {}
    for line in read_lines(path):
        fields = line.split("\t")
        if len(fields) != 2:
            continue
        word = fields[0].strip(" ")
        count = parse_count(fields[1])
        if not word or count is None:
            continue
        if count > counts.get(word, -1):
            counts[word] = count
    return counts


def read_dictionary(path: Path) -> dict[str, int]:
    """{word: freq} of a ``word freq [tag]`` dictionary; a later line of the
    same word replaces the earlier one, as when the engine loads it."""
    freqs: dict[str, int] = {}
    for line in read_lines(path):
        fields = line.split()
        if len(fields) < 2:
            continue
        freq = parse_count(fields[1])
        if freq is None:
            continue
        freqs[fields[0]] = freq
    return freqs


@dataclass
class Measured:
    """IDF values of one word measured in one corpus (one per list)."""

    word: str
    corpus: str
    values: list[float]

    @property
    def idf(self) -> float:
        return statistics.fmean(self.values)


def read_measured(sources: Path) -> dict[tuple[str, str], Measured]:
    """{(word, corpus): Measured} from every THUOCL list; DF 0 carries no
    evidence and is left out."""
    measured: dict[tuple[str, str], Measured] = {}
    for name in sorted(CORPUS_OF_LIST):
        corpus = CORPUS_OF_LIST[name]
        n_docs = CORPUS_DOCUMENTS[corpus]
        for word, df in read_word_counts(sources / "thuocl" / f"THUOCL_{name}.txt").items():
            if df <= 0:
                continue
            entry = measured.setdefault((word, corpus), Measured(word, corpus, []))
            entry.values.append(math.log(n_docs / df))
    return measured


def measured_by_word(measured: dict[tuple[str, str], Measured],
                     offsets: dict[str, float] | None = None) -> dict[str, float]:
    """One value per word: the mean over all lists that hold it, each value
    first lowered by its corpus's offset when offsets are given (and then
    kept from going below 0)."""
    values: dict[str, list[float]] = {}
    for (word, corpus), entry in sorted(measured.items()):
        shift = offsets.get(corpus, 0.0) if offsets else 0.0
        values.setdefault(word, []).extend(v - shift for v in entry.values)
    floor = 0.0 if offsets else -math.inf
    return {word: max(floor, statistics.fmean(v)) for word, v in values.items()}


@dataclass
class Fit:
    """z = intercept[corpus] + slope * ln(freq), with z the IDF a word would
    have if it never occurred twice in one document (see estimate())."""

    slope: float
    intercepts: dict[str, float]
    correlation: float
    least_squares_slope: float
    least_squares_rms: float  # residual of the least-squares line, for comparison
    samples: dict[str, int]


def log_freq(freq: int) -> float:
    return math.log(max(freq, 1))


def fit_estimate(measured: dict[tuple[str, str], Measured], dictionary: dict[str, int],
                 essay: dict[str, int]) -> Fit:
    """Line through (ln freq, measured IDF) with one intercept per corpus.

    The corpora differ in size and kind, so each gets its own intercept and
    the slope comes from the variation inside each corpus. The slope is the
    geometric-mean (reduced major axis) slope -sd(IDF)/sd(ln freq), not the
    least-squares one: ln(essay count) measures a word's frequency in news
    only roughly, and least squares, which treats it as exact, flattens the
    line towards the mean IDF. That put function words such as 我们 (3.6)
    above the measured values of common content words such as 经济 (1.8).
    The geometric-mean line reproduces the measured frequent words
    (经济 1.79 estimated against 1.80 measured).
    """
    groups: dict[str, list[tuple[float, float]]] = {}
    for (word, corpus), entry in sorted(measured.items()):
        if word in dictionary and word in essay and is_han_word(word):
            groups.setdefault(corpus, []).append((log_freq(dictionary[word]), entry.idf))
    sxx = syy = sxy = 0.0
    means: dict[str, tuple[float, float]] = {}
    for corpus, points in groups.items():
        mx = statistics.fmean(x for x, _ in points)
        my = statistics.fmean(y for _, y in points)
        means[corpus] = (mx, my)
        for x, y in points:
            sxx += (x - mx) ** 2
            syy += (y - my) ** 2
            sxy += (x - mx) * (y - my)
    if sxx == 0.0 or syy == 0.0 or sxy >= 0.0:
        sys.exit("build_idf: too few words with both a DF and a corpus count to fit")
    slope = -math.sqrt(syy / sxx)
    intercepts = {c: my - slope * mx for c, (mx, my) in means.items()}
    ls_slope = sxy / sxx
    ls_squares = [(y - (my - ls_slope * mx) - ls_slope * x) ** 2
                  for c, (mx, my) in means.items() for x, y in groups[c]]
    return Fit(slope, intercepts, sxy / math.sqrt(sxx * syy), ls_slope,
               math.sqrt(statistics.fmean(ls_squares)), {c: len(p) for c, p in groups.items()})


def estimate(fit: Fit, freq: int, corpus: str = ESTIMATE_CORPUS) -> float:
    """IDF from a frequency.

    The line gives z = -ln(lambda), lambda the expected number of
    occurrences per document. A word occurring as a Poisson process is in a
    share 1 - exp(-lambda) of the documents, so IDF = -ln(1 - exp(-lambda)):
    equal to z for rare words, but never negative for the most frequent ones
    (the line alone gives 的 -2.8).
    """
    z = fit.intercepts[corpus] + fit.slope * log_freq(freq)
    lam = math.exp(-z)
    return -math.log(-math.expm1(-lam))


def build_table(dictionary: dict[str, int], measured_idf: dict[str, float],
                fit: Fit, traditional: dict[str, str]) -> dict[str, float]:
    """The IDF of every Han word; a traditional form (`traditional`: {form:
    simplified word}) gets its simplified word's value."""
    table: dict[str, float] = {}
    for word, freq in dictionary.items():
        if not is_han_word(word) or word in traditional:
            continue
        table[word] = measured_idf[word] if word in measured_idf else estimate(fit, freq)
    for form, word in traditional.items():
        if form in dictionary and word in table:
            table[form] = table[word]
    return table


def traditional_forms_of(sources: Path, dictionary: dict[str, int]) -> dict[str, str]:
    """{traditional form: simplified word} of the dictionary's entries.

    The dictionary holds both; its simplified entries are those that are no
    traditional form of another entry, found the way tools/build_dict.py
    adds the forms."""
    forms = TraditionalForms(sources)
    own = simplified_own_words(sources, forms)
    derived = {f for w in dictionary for f in forms.of(w) if f not in own}
    simplified = {w: f for w, f in dictionary.items() if w not in derived}
    return traditional_sources(simplified, forms, own)


def format_table(table: dict[str, float]) -> str:
    words = sorted(table, key=lambda w: w.encode("utf-8"))
    return "\n".join(f"{w} {table[w]:.{FRACTION_DIGITS}f}" for w in words)


def residuals(fit: Fit, measured: dict[tuple[str, str], Measured],
              dictionary: dict[str, int], essay: dict[str, int]) -> dict[str, float]:
    """Root-mean-square difference between estimate and measurement over the
    fitted words, per corpus (each with its own intercept) and overall."""
    squares: dict[str, list[float]] = {}
    for (word, corpus), entry in sorted(measured.items()):
        if word in dictionary and word in essay and is_han_word(word):
            diff = estimate(fit, dictionary[word], corpus) - entry.idf
            squares.setdefault(corpus, []).append(diff * diff)
            squares.setdefault("all", []).append(diff * diff)
    return {c: math.sqrt(statistics.fmean(v)) for c, v in squares.items()}


REPORT_WORDS = ("的 是 我们 一个 没有 这个 可以 他们 已经 因为 中国 经济 发展 公司 "
                "市场 记者 计算机 劳动防护 冬虫夏草").split()


def report(fit: Fit, rms: dict[str, float], table: dict[str, float],
           measured_idf: dict[str, float], dictionary: dict[str, int]) -> None:
    out = sys.stderr
    print(f"slope {fit.slope:.4f} (least squares would give {fit.least_squares_slope:.4f} "
          f"with rms residual {fit.least_squares_rms:.4f}), correlation {fit.correlation:.4f}",
          file=out)
    for corpus in sorted(fit.intercepts):
        print(f"  {corpus}: intercept {fit.intercepts[corpus]:.4f}, "
              f"{fit.samples[corpus]} words, rms residual {rms[corpus]:.4f}", file=out)
    print(f"  all: rms residual {rms['all']:.4f}", file=out)
    values = sorted(table.values())
    counts: dict[int, int] = {}
    for w in table:
        counts[len(w)] = counts.get(len(w), 0) + 1
    print(f"{len(table)} words ({sum(1 for w in table if w in measured_idf)} measured), "
          f"lengths {dict(sorted(counts.items()))}", file=out)
    print(f"min {values[0]:.4f} max {values[-1]:.4f} "
          f"median {sorted(values, reverse=True)[len(values) // 2]:.4f}", file=out)
    for w in REPORT_WORDS:
        if w in table:
            kind = "measured" if w in measured_idf else f"estimated from {dictionary[w]}"
            print(f"  {w} {table[w]:.4f} ({kind})", file=out)


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sources", type=Path, default=DEFAULT_SOURCES,
                        help="directory holding essay-zh-hans.txt and thuocl/")
    parser.add_argument("--dict", type=Path, default=DEFAULT_DICT,
                        help="dictionary whose vocabulary the table covers")
    parser.add_argument("--output", type=Path, default=DEFAULT_OUTPUT)
    parser.add_argument("--report", action="store_true",
                        help="print the fit and sample values to standard error")
    parser.add_argument("--common-scale", action="store_true",
                        help="put the CSDN and Sogou measurements on the news corpus's scale "
                             "by the difference of the fitted intercepts (not ln(N / DF) then)")
    parser.add_argument("--check", action="store_true",
                        help="compare with the table file instead of writing it")
    args = parser.parse_args(argv)

    dictionary = read_dictionary(args.dict)
    essay = read_word_counts(args.sources / "essay-zh-hans.txt")
    measured = read_measured(args.sources)
    fit = fit_estimate(measured, dictionary, essay)
    offsets = None
    if args.common_scale:
        offsets = {c: a - fit.intercepts[ESTIMATE_CORPUS] for c, a in fit.intercepts.items()}
    measured_idf = measured_by_word(measured, offsets)
    table = build_table(dictionary, measured_idf, fit, traditional_forms_of(args.sources, dictionary))
    if not table:
        sys.exit("build_idf: the dictionary holds no Han words")
    text = format_table(table).encode("utf-8")
    if args.check:
        current = args.output.read_bytes() if args.output.exists() else b""
        if current != text:
            print(f"build_idf: {args.output} is out of date; run tools/build_idf.py", file=sys.stderr)
            return 1
        return 0
    args.output.write_bytes(text)
    if args.report:
        report(fit, residuals(fit, measured, dictionary, essay), table, measured_idf, dictionary)
    return 0


if __name__ == "__main__":
    sys.exit(main())
