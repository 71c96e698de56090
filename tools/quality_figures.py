#!/usr/bin/env python3
"""Segmentation and tagging quality of the built morvik tool, pinned in a file.

Cuts the PKU test sentences and the UD Chinese GSD dev sentences (simplified
and traditional) with the default dictionary, scores them with the shared
score-seg tool, tags the UD dev sentences with `morvik tag --json` and
scores the tags with the shared score-tags tool. UD figures are given for
all sentences and for the odd and even ones by the number in `sent_id`
(odd ones may be used to choose rules, even ones are held out).

  quality_figures.py --morvik build/cli/morvik            print the figures
  quality_figures.py --morvik ... --check tests/quality/results.csv
  quality_figures.py --morvik ... --write tests/quality/results.csv

--check exits 1 and prints every figure that differs from the file (a
change of quality, better or worse, must be deliberate: rerun with --write
and commit the file with the change). It exits 77, the test harness's
"skipped", when the shared data directory is absent.
"""

from __future__ import annotations

import argparse
import json
import subprocess
import sys
import tempfile
from pathlib import Path

REPO_ROOT = Path(__file__).resolve().parent.parent
SHARED = REPO_ROOT.parent / "shared"
SKIPPED = 77
DEFAULT_DICT = REPO_ROOT / "data" / "dict.txt"


def read_lines(path: Path) -> list[str]:
    lines = path.read_text(encoding="utf-8").split("\n")
    while lines and not lines[-1].strip():
        lines.pop()
    return [line.rstrip("\r") for line in lines]


class UdSentence:
    def __init__(self, number: int, text: str, block: list[str]):
        self.number = number  # from sent_id = dev-sN
        self.text = text
        self.block = block  # the sentence's CoNLL-U lines
        self.forms = [f.split("\t")[1] for f in block
                      if not f.startswith("#") and f.split("\t")[0].isdigit()]


def read_conllu(path: Path) -> list[UdSentence]:
    sentences, block = [], []
    for line in path.read_text(encoding="utf-8").split("\n") + [""]:
        if line.strip():
            block.append(line)
            continue
        if block:
            sid = next(b for b in block if b.startswith("# sent_id"))
            text = next(b for b in block if b.startswith("# text = "))
            number = int(sid.rsplit("-s", 1)[1])
            sentences.append(UdSentence(number, text[len("# text = "):], block))
            block = []
    return sentences


class Tool:
    """The built morvik tool and the dictionary it cuts with."""

    def __init__(self, morvik: Path, dictionary: Path, launcher: Path | None = None):
        # The launcher (an emulator, for a cross-built tool) comes before it.
        self.command = ([str(launcher)] if launcher else []) + [str(morvik)]
        self.dictionary = dictionary


def run_morvik(tool: Tool, command: list[str], lines: list[str]) -> list[str]:
    result = subprocess.run(tool.command + command + ["--dict", str(tool.dictionary)],
                            input="\n".join(lines) + "\n",
                            capture_output=True, text=True, encoding="utf-8", check=True)
    out = result.stdout.split("\n")
    if out and out[-1] == "":
        out.pop()
    if len(out) != len(lines):
        sys.exit(f"quality: {len(lines)} input lines but {len(out)} output lines")
    return out


def cut(tool: Tool, lines: list[str], hmm: bool) -> list[str]:
    out = run_morvik(tool, ["cut"] + ([] if hmm else ["--no-hmm"]), lines)
    # White space inside the text comes back as words of its own; the
    # scorer splits on white space, so they drop out.
    return [" ".join(w for w in line.split(" / ") if w.strip()) for line in out]


def score_seg(shared: Path, gold: list[str], output: list[str], words: Path | None,
              tmp: Path) -> dict:
    gold_file, out_file = tmp / "gold.txt", tmp / "out.txt"
    gold_file.write_text("\n".join(gold) + "\n", encoding="utf-8")
    out_file.write_text("\n".join(output) + "\n", encoding="utf-8")
    command = [sys.executable, str(shared / "tools" / "score-seg"), str(gold_file),
               str(out_file), "--json"]
    if words is not None:
        command += ["--words", str(words)]
    return json.loads(subprocess.run(command, capture_output=True, text=True,
                                     check=True).stdout)


def score_tags(shared: Path, sentences: list[UdSentence], tags: list[str], tmp: Path) -> dict:
    conllu, tag_file = tmp / "gold.conllu", tmp / "tags.jsonl"
    conllu.write_text("".join("\n".join(s.block) + "\n\n" for s in sentences), encoding="utf-8")
    tag_file.write_text("\n".join(tags) + "\n", encoding="utf-8")
    command = [sys.executable, str(shared / "tools" / "score-tags"), str(conllu),
               str(tag_file), "--json"]
    return json.loads(subprocess.run(command, capture_output=True, text=True,
                                     check=True).stdout)


def halves(items: list, sentences: list[UdSentence]) -> dict[str, list]:
    return {"all": items,
            "odd": [x for x, s in zip(items, sentences) if s.number % 2 == 1],
            "even": [x for x, s in zip(items, sentences) if s.number % 2 == 0]}


def figures(tool: Tool, shared: Path) -> dict[str, str]:
    out: dict[str, str] = {}
    eval_dir, ud_dir = shared / "data" / "eval", shared / "data" / "sources" / "ud"
    with tempfile.TemporaryDirectory() as tmp_name:
        tmp = Path(tmp_name)
        pku = read_lines(eval_dir / "pku_test.utf8")
        gold = read_lines(eval_dir / "pku_test_gold.utf8")
        for setup, hmm in (("hmm", True), ("no_hmm", False)):
            r = score_seg(shared, gold, cut(tool, pku, hmm), eval_dir / "pku_training_words.utf8", tmp)
            for key in ("precision", "recall", "f1", "oov_recall"):
                out[f"pku_test.{setup}.{key}"] = f"{r[key]:.4f}"
        for name, file in (("ud_dev", "zh_gsdsimp-ud-dev.conllu"),
                           ("ud_dev_traditional", "zh_gsd-ud-dev.conllu")):
            sentences = read_conllu(ud_dir / file)
            texts = [s.text for s in sentences]
            seg = cut(tool, texts, True)
            golds = [" ".join(s.forms) for s in sentences]
            tags = run_morvik(tool, ["tag", "--json"], texts)
            split_seg, split_gold = halves(seg, sentences), halves(golds, sentences)
            split_tags, split_sents = halves(tags, sentences), halves(sentences, sentences)
            for half in ("all", "odd", "even"):
                r = score_seg(shared, split_gold[half], split_seg[half], None, tmp)
                out[f"{name}.{half}.hmm.f1"] = f"{r['f1']:.4f}"
            for half in ("all", "odd", "even"):
                r = score_tags(shared, split_sents[half], split_tags[half], tmp)
                out[f"{name}.{half}.tags.set"] = f"{r['set']:.4f}"
                out[f"{name}.{half}.tags.strict"] = f"{r['strict']:.4f}"
    return out


HEADER = "figure,value"


def format_results(values: dict[str, str]) -> str:
    return HEADER + "\n" + "".join(f"{k},{v}\n" for k, v in values.items())


def read_results(path: Path) -> dict[str, str]:
    lines = path.read_text(encoding="utf-8").splitlines()
    if not lines or lines[0] != HEADER:
        sys.exit(f"quality: {path} does not start with the line {HEADER!r}")
    return dict(line.split(",", 1) for line in lines[1:] if line)


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--morvik", type=Path, default=REPO_ROOT / "build" / "cli" / "morvik",
                        help="built morvik tool (default: %(default)s)")
    parser.add_argument("--launcher", type=Path,
                        help="program that runs the tool (an emulator, for a cross-built one)")
    parser.add_argument("--shared", type=Path, default=SHARED,
                        help="shared data and scoring tools (default: %(default)s)")
    parser.add_argument("--dict", type=Path, default=DEFAULT_DICT,
                        help="dictionary to cut with (default: %(default)s)")
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--check", type=Path, metavar="RESULTS",
                      help="compare with RESULTS; status 1 if any figure differs")
    mode.add_argument("--write", type=Path, metavar="RESULTS", help="write the figures to RESULTS")
    args = parser.parse_args(argv)

    needed = [args.shared / "tools" / "score-seg", args.shared / "tools" / "score-tags",
              args.shared / "data" / "eval" / "pku_test.utf8",
              args.shared / "data" / "sources" / "ud" / "zh_gsd-ud-dev.conllu"]
    missing = [p for p in needed if not p.exists()]
    if missing:
        print(f"quality: skipped, the evaluation data is absent ({missing[0]} not found)")
        return SKIPPED
    if not args.morvik.is_file():
        print(f"quality: {args.morvik} not found; build the morvik tool first", file=sys.stderr)
        return 2

    values = figures(Tool(args.morvik, args.dict, args.launcher), args.shared)
    if args.write:
        args.write.parent.mkdir(parents=True, exist_ok=True)
        args.write.write_text(format_results(values), encoding="utf-8")
        print(f"quality: wrote {len(values)} figures to {args.write}")
        return 0
    if args.check:
        pinned = read_results(args.check)
        differ = [(k, pinned.get(k, "(absent)"), v) for k, v in values.items() if pinned.get(k) != v]
        differ += [(k, v, "(absent)") for k, v in pinned.items() if k not in values]
        for key, old, new in differ:
            print(f"quality: {key} is {new}, pinned {old}")
        if differ:
            print(f"quality: {len(differ)} figures differ from {args.check}; if the change "
                  f"is deliberate, rerun with --write {args.check} and commit the file")
            return 1
        print(f"quality: all {len(values)} figures match {args.check}")
        return 0
    for key, value in values.items():
        print(f"{key} {value}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
