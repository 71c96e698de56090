#!/usr/bin/env python3
"""Runs the `$ ./run ...` examples of a Markdown file against a built morvik
tool and compares what it prints with the lines shown below each example.

    readme_examples.py --morvik build/cli/morvik README.md            check
    readme_examples.py --morvik build/cli/morvik --update README.md   rewrite

An example is a line `$ ./run ARGS...` inside a fenced code block; its
expected output is every line after it up to the next `$ ` line or the end
of the block. The tool is started directly (not through ./run, which would
build), with ARGS split as a POSIX shell would and with the `--text` that
./run adds after the commands of its TEXT_COMMANDS, from the repository root
and with the default dictionary (MORVIK_DICT unset). A block whose fence
follows a line `<!-- not run: REASON -->` is left alone (an example that
reads a file of the reader's own, say); any other `$ ` line in a block must
be a `./run` example, so that nothing is skipped silently.

--update writes the actual outputs into the file in place of the shown
ones, for after a deliberate change of the data; `git diff` then shows what
changed. Without it, any difference fails.
"""
import argparse
import os
import re
import shlex
import subprocess
import sys

NOT_RUN = re.compile(r"^<!--\s*not run\b.*-->\s*$")
FENCE = re.compile(r"^```")
PROMPT = "$ "
RUN = "$ ./run "


class Example:
    def __init__(self, line_no, command, first, end):
        self.line_no = line_no  # 1-based line of the `$ ./run` line
        self.command = command  # the text after `./run `
        self.first = first      # index of the first expected line
        self.end = end          # index after the last expected line


def parse(lines):
    """Returns the examples and the problems found while reading."""
    examples, problems = [], []
    i = 0
    while i < len(lines):
        if not FENCE.match(lines[i]):
            i += 1
            continue
        skipped = i > 0 and NOT_RUN.match(lines[i - 1]) is not None
        close = i + 1
        while close < len(lines) and not FENCE.match(lines[close]):
            close += 1
        if not skipped:
            prompts = [k for k in range(i + 1, close) if lines[k].startswith(PROMPT)]
            for n, k in enumerate(prompts):
                end = prompts[n + 1] if n + 1 < len(prompts) else close
                if lines[k].startswith(RUN):
                    examples.append(Example(k + 1, lines[k][len(RUN):], k + 1, end))
                else:
                    problems.append(f"line {k + 1}: not a `./run` example and its block is not "
                                    f"marked `<!-- not run: ... -->`: {lines[k]}")
        i = close + 1
    return examples, problems


RUN_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "run")


def text_commands():
    """The commands that ./run gives --text, from its TEXT_COMMANDS line."""
    with open(RUN_SCRIPT, encoding="utf-8") as f:
        for line in f:
            found = re.match(r'^TEXT_COMMANDS="([^"]*)"', line)
            if found:
                return found.group(1).split()
    raise SystemExit(f"{RUN_SCRIPT}: no TEXT_COMMANDS line")


def run(tool, root, command):
    args = shlex.split(command)
    if args and args[0] in text_commands():
        args.insert(1, "--text")
    if any(a in ("<", ">", "|", "&&", ";") for a in args):
        return None, f"uses the shell ({command}); mark its block as not run"
    env = {k: v for k, v in os.environ.items() if k != "MORVIK_DICT"}
    result = subprocess.run(tool + args, cwd=root, env=env, capture_output=True,
                            stdin=subprocess.DEVNULL, timeout=120)
    if result.returncode != 0:
        return None, (f"exit status {result.returncode}\n"
                      + result.stderr.decode("utf-8", "replace"))
    return result.stdout.decode("utf-8").splitlines(), None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--morvik", required=True, help="the built morvik tool")
    parser.add_argument("--launcher",
                        help="program that runs the tool (an emulator, for a cross-built one)")
    parser.add_argument("--update", action="store_true",
                        help="write the actual outputs into the file")
    parser.add_argument("markdown", help="the file whose examples are run")
    options = parser.parse_args()

    path = os.path.abspath(options.markdown)
    root = os.path.dirname(path)
    morvik = os.path.abspath(options.morvik)
    tool = ([options.launcher] if options.launcher else []) + [morvik]
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")

    examples, problems = parse(lines)
    if not examples:
        problems.append("no `$ ./run` example found")
    replacements = []
    for ex in examples:
        actual, error = run(tool, root, ex.command)
        if error:
            problems.append(f"line {ex.line_no}: `./run {ex.command}`: {error}")
            continue
        expected = lines[ex.first:ex.end]
        if actual != expected:
            replacements.append((ex, actual))
            if not options.update:
                problems.append(f"line {ex.line_no}: `./run {ex.command}` prints\n"
                                + "".join(f"    {a}\n" for a in actual)
                                + "  but the file shows\n"
                                + "".join(f"    {e}\n" for e in expected))

    if options.update and replacements:
        for ex, actual in reversed(replacements):
            lines[ex.first:ex.end] = actual
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
        print(f"{options.markdown}: updated {len(replacements)} example(s)")

    if problems:
        for p in problems:
            print(f"{options.markdown}: {p}", file=sys.stderr)
        if not options.update:
            print(f"(after a deliberate change: {sys.argv[0]} --morvik {options.morvik} "
                  f"--update {options.markdown})", file=sys.stderr)
        return 1
    print(f"{options.markdown}: {len(examples)} examples print what is shown")
    return 0


if __name__ == "__main__":
    sys.exit(main())
