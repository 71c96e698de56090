#!/usr/bin/env python3
"""Measure the part-of-speech tags of a dictionary against the UD treebank.

Every token of the held-out (even-numbered) sentences of
ud/zh_gsdsimp-ud-dev.conllu whose form is a dictionary entry is checked: the
entry's tag is right when it is one of the Peking-University tags that the
token's UD tag (XPOS, with UPOS) stands for. The odd sentences are the ones
tools/build_dict.py takes tags from, so they are not measured; --all
measures every sentence (optimistic, since half of them were seen).

The two tag sets cut the classes differently, so one UD tag accepts several
PKU tags: UD's NOUN covers PKU's n and its noun-like kinds (vn, an, t, s, f,
nz), UD's VERB covers PKU's predicative adjectives a (the treebank has no
separate tag for them), UD's PROPN covers every kind of proper noun, and
PKU's idiom and fixed-expression tags (i, l) stand for any content word.
Punctuation and symbols are not counted.

  python3 tools/evaluate_tags.py [--dict data/dict.txt] [--sources DIR] [--all]
"""

from __future__ import annotations

import argparse
import sys
from collections import Counter
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from dict_sources import DEFAULT_SOURCES, REPO_ROOT, read_ud, ud_halves  # noqa: E402

NOUNISH = {"n", "vn", "an", "nz", "t", "s", "f", "j", "nr", "ns", "nt", "k"}
PROPER = {"nr", "ns", "nt", "nz", "j"}
VERBISH = {"v", "vn", "vd", "a", "ad"}
CONTENT_EXTRA = {"i", "l"}

# (UPOS, XPOS) or XPOS alone -> the PKU tags it accepts.
ACCEPT_BY_XPOS: dict[str, set[str]] = {
    "NN": NOUNISH | CONTENT_EXTRA,
    "NNP": PROPER | {"n"},  # 中国 is ns, but names of things are often n
    "NNB": {"q", "n", "t"},  # classifiers and units: 个 q, 年 q/t, 米 q
    "VV": VERBISH | {"p"} | CONTENT_EXTRA,  # coverbs such as 在, 于, 由 are p in PKU
    "VC": {"v", "p", "d", "c"},  # copulas 是, 为 (为 is p); 也是, 就是 are d+v phrases
    "MD": {"v", "d"},
    "CD": {"m"},
    "IN": {"p", "f", "c"},  # prepositions, postpositions (中, 上) and 因为/虽然
    "RB": {"d", "ad", "vd", "c"},
    "JJ": {"a", "b", "an", "ad", "m", "z"} | CONTENT_EXTRA,  # 一些 is m in PKU
    "CC": {"c", "p"},  # 与, 和, 同 are both in PKU
    "PRP": {"r"}, "PRD": {"r"}, "WP": {"r"},
    "DT": {"r", "b", "m"},  # 所有 b, 每 r, 各 r, 这 r
    "AS": {"u"}, "DEC": {"u"}, "DEV": {"u"}, "SFV": {"u"}, "SFA": {"u"},
    "UH": {"y", "u", "e"},
    "BB": {"p"},
    "SFN": {"n", "k", "q", "ns"},  # suffixes split off by the treebank: 市, 人, 者, 们
    "PFA": {"a", "b", "d", "h", "f", "m"},  # prefixes: 大, 总, 副, 新, 原, 前
    "FW": {"x", "nz", "n"},
    "ADD": {"x", "n"},
}


def accepted(upos: str, xpos: str) -> set[str] | None:
    if upos in ("PUNCT", "SYM"):
        return None
    if upos == "SCONJ" and xpos == "RB":
        return {"c", "d"}
    return ACCEPT_BY_XPOS.get(xpos)


def read_tags(path: Path) -> dict[str, str]:
    tags = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        fields = line.split()
        if len(fields) >= 3:
            tags[fields[0]] = fields[2]
    return tags


def measure(tags: dict[str, str], sentences) -> tuple[int, int, Counter]:
    right = total = 0
    confusions: Counter = Counter()
    for sentence in sentences:
        for token in sentence:
            ok = accepted(token.upos, token.xpos)
            if ok is None or token.form not in tags:
                continue
            total += 1
            if tags[token.form] in ok:
                right += 1
            else:
                confusions[(token.xpos, tags[token.form])] += 1
    return right, total, confusions


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--dict", type=Path, default=REPO_ROOT / "data" / "dict.txt",
                        help="dictionary to measure (default: %(default)s)")
    parser.add_argument("--sources", type=Path, default=DEFAULT_SOURCES,
                        help="directory of the source data (default: %(default)s)")
    parser.add_argument("--all", action="store_true",
                        help="measure all sentences, not only the held-out half")
    parser.add_argument("--confusions", type=int, default=0, metavar="N",
                        help="also print the N most frequent disagreements")
    args = parser.parse_args(argv)

    sentences = read_ud(args.sources)
    measured = sentences if args.all else ud_halves(sentences)[1]
    right, total, confusions = measure(read_tags(args.dict), measured)
    which = "all" if args.all else "held-out (even)"
    print(f"tag accuracy on {which} UD sentences: {right}/{total} = "
          f"{right / total if total else 0:.4f} of tokens found in the dictionary")
    for (xpos, tag), n in confusions.most_common(args.confusions):
        print(f"  UD {xpos:<4} dictionary {tag:<3} {n}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
