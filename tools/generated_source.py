"""Writing a checked-in source that a generator in tools/ derives from data,
or, with --check, saying whether the checked-in copy is still what the data
gives (a ctest runs the generators so)."""

from __future__ import annotations

import sys
from pathlib import Path


def write_or_check(output: Path, content: bytes, source: Path, generator: str,
                   what: str, check: bool) -> int:
    """Writes `content` to `output`, or with `check` compares them; `what`
    says what the source holds ("213 words"). Returns the exit status."""
    if check:
        try:
            current = output.read_bytes()
        except OSError as error:
            print(f"{output}: cannot read: {error}", file=sys.stderr)
            return 1
        if current != content:
            print(f"{output} is out of date with {source}; "
                  f"regenerate it with: python3 tools/{generator}", file=sys.stderr)
            return 1
        print(f"{output} matches {source} ({what})", file=sys.stderr)
        return 0

    output.parent.mkdir(parents=True, exist_ok=True)
    output.write_bytes(content)
    print(f"{output}: {what}", file=sys.stderr)
    return 0
