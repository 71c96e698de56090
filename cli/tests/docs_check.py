#!/usr/bin/env python3
"""Holds the manual page and the bash completion to the tool's own help.

    docs_check.py --morvik MORVIK man PAGE
    docs_check.py --morvik MORVIK completion SCRIPT

The commands are read from `morvik --help` and the options of each from
`morvik help COMMAND`, so that an option added to the tool and forgotten in
the page or the completion fails here.

man: every command has a section of its own (.SS NAME) that names each of
its options, and the global --version and help are there; groff renders the
page without a warning (when groff is installed), and so does man -l on
Linux (man-db); the version in .TH is the tool's.

completion: the script loads in a plain bash (no bash-completion package,
no rc files) and registers itself for morvik; it completes the commands
after morvik and after morvik help, every option of each command after
`morvik COMMAND -`, and files as the operands of cut.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*)")


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def commands_and_options(morvik):
    """{command: set of options} from the tool's help texts."""
    top = run([morvik, "--help"])
    if top.returncode != 0:
        sys.exit(f"morvik --help failed ({top.returncode}): {top.stderr}")
    listing = top.stdout.split("Commands:\n", 1)[1].split("\n\n", 1)[0]
    commands = [line.split()[0] for line in listing.splitlines() if line.strip()]
    if not commands:
        sys.exit("morvik --help lists no command")
    options = {}
    for command in commands:
        usage = run([morvik, "help", command])
        if usage.returncode != 0:
            sys.exit(f"morvik help {command} failed ({usage.returncode}): {usage.stderr}")
        block = usage.stdout.split("Options:\n", 1)[1]
        # A row is "  LABEL  help", the help on the next line after a long label.
        found = set()
        for line in block.splitlines():
            if line.startswith("  -"):
                found.update(OPTION.findall(line[2:].split("  ", 1)[0]))
        options[command] = found
    return options, run([morvik, "--version"]).stdout.split()[-1]


def plain_roff(text):
    """The page's text with the escapes that hide a hyphen or a font taken out."""
    text = text.replace("\\-", "-")
    return re.sub(r"\\f[BIRP]|\\\(..|\\\[[^]]*\]", "", text)


def check_man(page, options, version):
    failures = []
    with open(page, encoding="ascii") as f:
        source = f.read()
    sections = {}
    name = None
    for line in source.splitlines():
        if line.startswith(".SS ") or line.startswith(".SH "):
            name = line[4:].strip().strip('"')
            sections.setdefault(name, "")
        elif name is not None:
            sections[name] += plain_roff(line) + "\n"
    for command, wanted in options.items():
        if command not in sections:
            failures.append(f"no section .SS {command}")
            continue
        named = set(OPTION.findall(sections[command]))
        for option in sorted(wanted - named):
            failures.append(f"the section of {command} does not name {option}")
    everything = plain_roff(source)
    for word in ("--version", "morvik help"):
        if word not in everything:
            failures.append(f"the page does not mention {word}")
    th = re.search(r'^\.TH MORVIK 1 "[^"]*" "morvik ([^"]+)"', source, re.M)
    if not th or th.group(1) != version:
        failures.append(f"the .TH line does not give the version {version}")
    groff = shutil.which("groff")
    if groff:
        rendered = run([groff, "-man", "-Tutf8", "-ww", "-z", page])
        if rendered.returncode != 0 or rendered.stderr:
            failures.append(f"groff warns:\n{rendered.stderr}")
    else:
        print("groff not found: the page is not rendered")
    man = shutil.which("man") if sys.platform.startswith("linux") else None
    if man:
        env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MAN_KEEP_FORMATTING="")
        shown = run([man, "-l", page], env=env)
        if shown.returncode != 0 or shown.stderr:
            failures.append(f"man -l warns:\n{shown.stderr}")
        elif "morvik cut --text" not in shown.stdout.replace("\u2010", "-"):
            failures.append("man -l shows no example")
    return failures


def complete(script, words):
    """COMPREPLY for the command line `words`, the last one being completed."""
    program = (
        'source "$1" || exit 3\n'
        'complete -p morvik >/dev/null || exit 4\n'
        'shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))\n'
        'COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}\n'
        '_morvik morvik "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"\n'
        'printf "%s\\n" "${COMPREPLY[@]}"\n'
    )
    result = run(["bash", "--norc", "--noprofile", "-c", program, "bash", script, *words])
    if result.returncode != 0 or result.stderr:
        return None, f"bash ({result.returncode}) failed on {' '.join(words)!r}: {result.stderr}"
    return set(filter(None, result.stdout.splitlines())), None


def check_completion(script, options):
    failures = []
    commands = set(options)
    cases = [(["morvik", ""], commands | {"help"}), (["morvik", "help", ""], commands)]
    cases += [(["morvik", command, "-"], wanted) for command, wanted in options.items()]
    for words, wanted in cases:
        got, error = complete(script, words)
        if error:
            failures.append(error)
            continue
        for missing in sorted(wanted - got):
            failures.append(f"{' '.join(words)!r} does not complete {missing}")
    with tempfile.TemporaryDirectory(prefix="morvik-completion-") as scratch:
        open(os.path.join(scratch, "news.txt"), "w").close()
        got, error = complete(script, ["morvik", "cut", os.path.join(scratch, "ne")])
        if error:
            failures.append(error)
        elif os.path.join(scratch, "news.txt") not in got:
            failures.append(f"'morvik cut FILE' completes {got}, not the file")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--morvik", required=True)
    parser.add_argument("what", choices=["man", "completion"])
    parser.add_argument("file")
    args = parser.parse_args()
    options, version = commands_and_options(args.morvik)
    if args.what == "man":
        failures = check_man(args.file, options, version)
    else:
        failures = check_completion(args.file, options)
    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        return 1
    print(f"{args.what}: {len(options)} commands and their options agree with morvik --help")
    return 0


if __name__ == "__main__":
    sys.exit(main())
