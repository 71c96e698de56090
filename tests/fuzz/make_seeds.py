#!/usr/bin/env python3
"""Writes the seed corpora and token lists of the fuzz targets.

    tests/fuzz/make_seeds.py OUT_DIR

OUT_DIR/<target>/ receives one file per seed and OUT_DIR/<target>.tokens a
libFuzzer token list (-dict=). Everything is composed here; the output is
the same on every run, so the directory can be rebuilt at will.
"""

import hashlib
import random
import sys
from pathlib import Path

# Words of the fixed dictionaries of the targets (tests/fuzz/fixed_dicts.hpp)
# and pieces of text that reach the different rules of the cuts.
WORDS = [
    "中国", "中国人", "中国人民", "人民", "中华人民共和国", "共和国", "人民共和国", "和国", "北京",
    "清华大学", "华大", "大学", "我们", "来到", "我", "的", "了", "是", "在", "和", "不",
    "数据", "数据库", "分析", "关键词", "提取", "C++", "U盘", "ab", "a1", "3.14", "the",
    "𠀀𠀁", "𠀀",
]
UNKNOWN_HAN = ["他", "说", "今天", "天气", "很", "好", "龘", "㐀", "鿕", "鿿", "豈"]
LATIN = ["hello", "World", "abc123", "42", "3.5%", "x.1", "a_b", "&", "#tag", "++", "%", "."]
SPACES = [" ", "\t", "\n", "\r\n", "\r", "\u3000", "\u00a0", "\u2028", "\u0085", "\x0b"]
PUNCT = ["，", "。", "！", "、", "“", "”", ",", "!", "?", "-", "😀", "é", "\u0301", "١٢٣"]
ILL_FORMED = [
    b"\xff", b"\x80", b"\xc0\xaf", b"\xe4\xb8", b"\xed\xa0\x80", b"\xf0\x9f\x98",
    b"\xf4\x90\x80\x80", b"\xf8\x88\x80\x80\x80", b"\xc2", b"\xe0\x80\x80", b"\x00",
]

SENTENCES = [
    "我们来到北京清华大学",
    "中华人民共和国的人民",
    "中国人在数据库分析了关键词提取",
    "他说今天天气很好, hello World 42!",
    "C++ 和 U盘 是 the ab a1 3.14 3.5%",
    "𠀀𠀁𠀀𠀁𠀀 龘㐀鿕鿿豈",
    "第一行\r\n第二行\n\n  第三行\t结束",
    "中国中国中国中国中国中国中国中国",
    "",
]


def utf8(s):
    return s.encode("utf-8")


def random_text(rng, pieces):
    out = bytearray()
    for _ in range(rng.randint(1, 40)):
        p = rng.choice(pieces)
        out += p if isinstance(p, bytes) else utf8(p)
    return bytes(out)


def text_seeds(rng):
    pieces = WORDS + UNKNOWN_HAN + LATIN + SPACES + PUNCT + ILL_FORMED
    texts = [utf8(s) for s in SENTENCES]
    texts += [random_text(rng, pieces) for _ in range(60)]
    texts.append(utf8("中华人民共和国" * 40))           # one long block
    texts.append(utf8("".join(rng.choice(UNKNOWN_HAN) for _ in range(300))))  # a long HMM run
    texts.append(b"\xe4\xb8" * 50 + b"\xff" * 50)      # only ill-formed bytes
    texts.append(utf8("a" * 500 + "1" * 500))            # a long ASCII run
    seeds = []
    for i, text in enumerate(texts):
        # Control bytes: HMM flag, segmenter, tokenize mode, early release,
        # allowed tags; top_k (0xFE: all; 0xFF adds the null-handle calls).
        c0 = (i * 37) & 0xFF
        c1 = [0, 1, 3, 10, 0xFE, 0xFF][i % 6]
        seeds.append(bytes([c0, c1]) + text)
        seeds.append(bytes([c0 ^ 0x01, (c1 + 5) & 0xFF]) + text)
    return seeds


def dict_line(rng, word):
    form = rng.randint(0, 6)
    if form == 0:
        return utf8(word) + b"\n"
    if form == 1:
        return utf8(f"{word} {rng.randint(0, 10**6)}\n")
    if form == 2:
        return utf8(f"{word} {rng.randint(0, 10**6)} {rng.choice(['n', 'v', 'ns', 'eng', 'x'])}\n")
    if form == 3:
        return utf8(f"{word}\t+{rng.randint(0, 99)}\u3000nz extra fields\r\n")
    if form == 4:
        return utf8(f"  {word}   18446744073709551615   m  \n")
    if form == 5:
        return utf8(f"{word} 0{rng.randint(0, 9)}\n")
    return b"\n"


def dict_seeds(rng):
    words = WORDS + UNKNOWN_HAN + LATIN[:6]
    seeds = [
        b"",
        b"\n\n\n",
        utf8("中国 10 ns\n中国人 5 n\n人民 8\n"),
        utf8("中国 10\n中国 20 v\n"),                           # a word twice
        utf8("中国 +7 ns\n+ 1\n"),                              # "+" alone is a word
        utf8("中国 18446744073709551616\n"),                    # too large
        utf8("中国 -1\n"),                                      # not a digit
        utf8("中国 +\n"),                                       # empty after "+"
        utf8("中国 1x\n"),
        utf8("中国 5\r人民 3\r北京 2\r"),                        # CR only: one line
        utf8("中国 5\r\n人民 3\r\n"),
        b"\xef\xbb\xbf" + utf8("中国 5\n"),                   # a byte order mark
        utf8("中国 5\n") + b"\xff\n",                          # bad UTF-8 on line 2
        utf8("中国 5\n人民 3") + b"\xe4\xb8",                 # cut inside a character
        b"a\x00b 5 n\n\x00\x00\x00\n",                         # NUL bytes
        utf8("中国 1\x000\n"),                                  # NUL inside a frequency
        utf8("中\u3000国 5\u2003n\n"),                          # Unicode white space
        utf8("中" * 2000 + " 3\n"),                             # a long word
        utf8("".join(f"{w} {i}\n" for i, w in enumerate(words))),
    ]
    for _ in range(40):
        seeds.append(b"".join(dict_line(rng, rng.choice(words)) for _ in range(rng.randint(1, 30))))
    return seeds


def add_word_seeds(rng):
    # FuzzedDataProvider reads strings from the front and numbers from the
    # back, so seeds are words and separators followed by random bytes.
    pieces = WORDS + UNKNOWN_HAN + LATIN + ["\\", "\\\\"] + ILL_FORMED
    seeds = []
    for i in range(60):
        front = random_text(rng, pieces)
        back = bytes(rng.randrange(256) for _ in range(rng.randint(4, 120)))
        seeds.append(front + back)
    return seeds


def tokens(words):
    def quote(b):
        return '"' + "".join(chr(c) if 0x20 <= c < 0x7F and c not in b'"\\' else f"\\x{c:02X}" for c in b) + '"'

    lines = [quote(utf8(w)) for w in words]
    lines += [quote(b) for b in ILL_FORMED]
    lines += [quote(utf8(s)) for s in SPACES + PUNCT]
    lines += [quote(b) for b in [b" 1000 ", b" +", b" 18446744073709551615", b" 18446744073709551616", b"\n"]]
    return "\n".join(lines) + "\n"


def write_corpus(directory, seeds):
    directory.mkdir(parents=True, exist_ok=True)
    for old in directory.iterdir():
        old.unlink()
    for seed in seeds:
        (directory / hashlib.sha1(seed).hexdigest()).write_bytes(seed)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = Path(sys.argv[1])
    rng = random.Random(8)
    corpora = {
        "fuzz_text_exports": text_seeds(rng),
        # Control byte: odd makes the file UTF-8 first.
        "fuzz_dict_load": [bytes([c]) + d for d in dict_seeds(rng) for c in (0, 1)],
        "fuzz_add_word": add_word_seeds(rng),
        # Edits of the target's own good file: a control byte (even), then
        # groups of place (4 bytes), cut flag and byte.
        "fuzz_compiled_load": [bytes([0]) + bytes(rng.randrange(256) for _ in range(6 * n)) for n in range(1, 40)],
    }
    for target, seeds in corpora.items():
        write_corpus(out / target, seeds)
        (out / f"{target}.tokens").write_text(tokens(WORDS + UNKNOWN_HAN + LATIN), encoding="utf-8")


if __name__ == "__main__":
    main()
