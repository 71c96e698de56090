#!/usr/bin/env python3
"""Runs the README's cluster recipe as a worker would see it.

    cluster_recipe.py --source SOURCE --build BUILD

The shell block of "### On a cluster" of SOURCE/README.md is read: its lines
up to `hadoop` make the archive, and are run in a scratch copy of the
repository's top (links to the entries of SOURCE, and a build/ of links to
BUILD's entries, so that what the commands write stays in the scratch
directory). They must write nothing
outside build/. The archive named by -archives ARCHIVE#LINK must hold the
compiled dictionary and no text one; unpacked as LINK in an empty working
directory, as the streaming task has it, the -mapper command (the same as
the Spark example's pipe) must cut standard input with nothing of the
environment (no MORVIK_DICT, no LD_LIBRARY_PATH) and no source tree.
"""
import argparse
import json
import os
import re
import shlex
import subprocess
import sys
import tarfile
import tempfile


def recipe(readme):
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    section = text.split("### On a cluster", 1)[1]
    shell = re.search(r"```sh\n(.*?)```", section, re.S).group(1)
    pipe = re.search(r'\.pipe\("([^"]+)"', section)
    joined = shell.replace("\\\n", " ")
    packaging = joined.split("\nhadoop ", 1)[0] if "\nhadoop " in joined else joined.split("hadoop ", 1)[0]
    archive, link = re.search(r"-archives (\S+)#(\S+)", joined).groups()
    mapper = shlex.split(re.search(r"-mapper ('[^']*'|\S+)", joined).group(1))[0]
    return packaging, archive, link, mapper, pipe.group(1) if pipe else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    packaging, archive, link, mapper, pipe = recipe(os.path.join(args.source, "README.md"))
    failures = []
    if pipe is not None and pipe != mapper:
        failures.append(f"the Spark pipe runs {pipe!r}, the mapper {mapper!r}")
    with tempfile.TemporaryDirectory(prefix="morvik-cluster-") as scratch:
        top = os.path.join(scratch, "repository")
        build = os.path.join(top, "build")
        os.makedirs(build)
        tracked = {entry for entry in os.listdir(args.source) if not entry.startswith("build")}
        for entry in tracked:
            os.symlink(os.path.join(os.path.abspath(args.source), entry), os.path.join(top, entry))
        for entry in os.listdir(args.build):
            os.symlink(os.path.join(os.path.abspath(args.build), entry), os.path.join(build, entry))
        made = subprocess.run(["bash", "-euo", "pipefail", "-c", packaging], cwd=top,
                              capture_output=True, text=True)
        if made.returncode != 0:
            sys.exit(f"the packaging commands failed ({made.returncode}):\n{packaging}\n{made.stdout}{made.stderr}")
        untracked = sorted(set(os.listdir(top)) - tracked - {"build"})
        if untracked:
            failures.append(f"the recipe wrote outside build/: {untracked}")
        with tarfile.open(os.path.join(top, archive)) as tar:
            names = [os.path.normpath(n) for n in tar.getnames()]
            if not any(os.path.basename(n) == "dict.mvk" for n in names):
                failures.append(f"{archive} holds no dict.mvk: {names}")
            if any(os.path.basename(n) == "dict.txt" for n in names):
                failures.append(f"{archive} ships the text dictionary")
            task = os.path.join(scratch, "task")
            os.makedirs(os.path.join(scratch, "cache"))
            if hasattr(tarfile, "tar_filter"):
                tar.extractall(os.path.join(scratch, "cache"), filter="tar")
            else:
                tar.extractall(os.path.join(scratch, "cache"))
        os.makedirs(task)
        os.symlink(os.path.join(scratch, "cache"), os.path.join(task, link))
        split = "我来到北京清华大学\n他来到了网易杭研大厦\n"
        cut = subprocess.run(shlex.split(mapper), cwd=task, input=split, capture_output=True, text=True,
                             env={"PATH": "/usr/bin:/bin"})
        if cut.returncode != 0:
            failures.append(f"the mapper failed ({cut.returncode}): {cut.stderr}")
        else:
            lines = [json.loads(line) for line in cut.stdout.splitlines()]
            if len(lines) != 2 or lines[0] != {"words": ["我", "来到", "北京", "清华大学"]}:
                failures.append(f"the mapper printed {cut.stdout!r}")
    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        return 1
    print(f"the cluster recipe's archive {archive} cuts as the mapper {mapper!r}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
