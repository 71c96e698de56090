#!/usr/bin/env python3
"""Writes two dictionaries of the same size for timing the trie builder:
CRAFTED, whose keys leave single free cells everywhere and then ask for
two adjacent cells, node after node (and many nodes whose two children
have the first and the last character id); CONTROL, random words of
similar lengths.

    tools/crafted_trie_dicts.py CRAFTED CONTROL [LINES]
"""
import random
import sys


def crafted(lines):
    quarter = lines // 6
    out = []
    # Seen once each, in code point order: the wide node's children take
    # every other id, fillers deep below another character the others.
    for k in range(quarter):
        out.append(chr(0x5000) + chr(0x10000 + 2 * k))
        out.append(chr(0x5001) * 2 + chr(0x10000 + 2 * k + 1))
    # Then many nodes with the two most frequent characters as children.
    for k in range(quarter):
        root = chr(0x20000 + k)
        out.append(root + chr(0x4E00))
        out.append(root + chr(0x4E01))
    # Many nodes whose two children have the first and the last id.
    for k in range(lines - len(out)):
        root = chr(0x30000 + k // 2 % 60000) + chr(0x4E00 + k // 120000)
        out.append(root + (chr(0x4E02) if k % 2 else chr(0x9FA0)))
    return out


def control(lines):
    rng = random.Random(1)
    return ["".join(chr(0x4E00 + rng.randrange(20000)) for _ in range(rng.choice((2, 2, 3))))
            for _ in range(lines)]


def write(path, words):
    with open(path, "w", encoding="utf-8") as f:
        for w in sorted(set(words)):
            f.write(f"{w} 3\n")


if __name__ == "__main__":
    lines = int(sys.argv[3]) if len(sys.argv) > 3 else 1_500_000
    write(sys.argv[1], crafted(lines))
    write(sys.argv[2], control(lines))
