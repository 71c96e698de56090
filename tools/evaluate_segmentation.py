#!/usr/bin/env python3
"""Measure segmentation quality of the built morvik tool on the PKU test set.

Cuts every line of the SIGHAN 2005 PKU test sentences with `morvik cut`
(precise mode, with and without the HMM), writes the words separated by
single spaces, and scores them with the shared score-seg tool against the
gold segmentation, using the training word list for out-of-vocabulary
recall. Builds nothing: point --morvik at a built tool.

Run from anywhere; paths default to the repository layout:

  python3 tools/evaluate_segmentation.py [--morvik build/cli/morvik] [--dict FILE]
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
DEFAULT_EVAL = SHARED / "data" / "eval"

SEPARATOR = " / "


def cut_lines(morvik: Path, lines: list[str], hmm: bool, dictionary: Path | None) -> list[str]:
    """The tool's words for each line, joined by single spaces."""
    command = [str(morvik), "cut"]
    if not hmm:
        command.append("--no-hmm")
    if dictionary is not None:
        command += ["--dict", str(dictionary)]
    # An empty input line would give an empty output line either way; feed
    # every line so that line numbers stay aligned with the gold file.
    result = subprocess.run(command, input="\n".join(lines) + "\n", capture_output=True,
                            text=True, encoding="utf-8", check=True)
    out = result.stdout.split("\n")
    if out and out[-1] == "":
        out.pop()
    if len(out) != len(lines):
        sys.exit(f"evaluate: {len(lines)} input lines but {len(out)} output lines")
    # The tool prints white space inside the text as words of their own;
    # score-seg splits on white space, so they simply drop out.
    return [" ".join(w for w in line.split(SEPARATOR) if w.strip()) for line in out]


def score(score_seg: Path, gold: Path, output: Path, words: Path) -> dict:
    result = subprocess.run([sys.executable, str(score_seg), str(gold), str(output),
                             "--words", str(words), "--json"],
                            capture_output=True, text=True, check=True)
    return json.loads(result.stdout)


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--morvik", type=Path, default=REPO_ROOT / "build" / "cli" / "morvik",
                        help="built morvik tool (default: %(default)s)")
    parser.add_argument("--dict", type=Path, default=None,
                        help="dictionary to cut with (default: the tool's default)")
    parser.add_argument("--test", type=Path, default=DEFAULT_EVAL / "pku_test.utf8",
                        help="raw test sentences (default: %(default)s)")
    parser.add_argument("--gold", type=Path, default=DEFAULT_EVAL / "pku_test_gold.utf8",
                        help="gold segmentation (default: %(default)s)")
    parser.add_argument("--words", type=Path, default=DEFAULT_EVAL / "pku_training_words.utf8",
                        help="training word list for OOV recall (default: %(default)s)")
    parser.add_argument("--score-seg", type=Path, default=SHARED / "tools" / "score-seg",
                        help="scoring tool (default: %(default)s)")
    parser.add_argument("--keep", type=Path, default=None,
                        help="directory to keep the segmented outputs in")
    parser.add_argument("--json", action="store_true", help="print the scores as JSON")
    args = parser.parse_args(argv)

    for path in (args.morvik, args.test, args.gold, args.words, args.score_seg):
        if not path.exists():
            print(f"evaluate: {path} not found", file=sys.stderr)
            return 2

    lines = args.test.read_text(encoding="utf-8").split("\n")
    while lines and not lines[-1].strip():
        lines.pop()
    lines = [line.rstrip("\r") for line in lines]

    results = {}
    with tempfile.TemporaryDirectory() as tmp:
        out_dir = args.keep or Path(tmp)
        out_dir.mkdir(parents=True, exist_ok=True)
        for name, hmm in (("hmm", True), ("no_hmm", False)):
            output = out_dir / f"pku_test_{name}.txt"
            output.write_text("\n".join(cut_lines(args.morvik, lines, hmm, args.dict)) + "\n",
                              encoding="utf-8")
            results[name] = score(args.score_seg, args.gold, output, args.words)

    if args.json:
        print(json.dumps(results))
        return 0
    print(f"{'setup':<8} {'precision':>9} {'recall':>7} {'F1':>7} {'OOV recall':>10}")
    for name, r in results.items():
        print(f"{name:<8} {r['precision']:>9.4f} {r['recall']:>7.4f} {r['f1']:>7.4f} "
              f"{r['oov_recall']:>10.4f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
