"""Readers for the third-party sources of the default dictionary.

Each reader turns one source file into plain Python data and knows that
file's quirks; nothing here decides what goes into the dictionary.

* essay-zh-hans.txt: ``word<TAB>count`` (LGPL-3.0).
* thuocl/THUOCL_<list>.txt: ``word<TAB>DF`` (MIT). One list has a BOM and
  bare-CR line ends; several pad the word or the DF with spaces.
* cedict_ts.u8: ``traditional simplified [pinyin] /gloss/gloss/`` (CC BY-SA 4.0).
* ud/zh_gsdsimp-ud-dev.conllu: CoNLL-U with UPOS and XPOS (CC BY-SA 4.0).
"""

from __future__ import annotations

import re
from dataclasses import dataclass
from pathlib import Path

REPO_ROOT = Path(__file__).resolve().parent.parent
DEFAULT_SOURCES = REPO_ROOT.parent / "shared" / "data" / "sources"

ESSAY = "essay-zh-hans.txt"
CEDICT = "cedict_ts.u8"
UD = Path("ud") / "zh_gsdsimp-ud-dev.conllu"

# Unicode White_Space; a dictionary line is split on white space, so a word
# holding one of these could never be read back.
WHITE_SPACE = frozenset(
    [chr(c) for c in range(0x09, 0x0E)]
    + ["\u0020", "\u0085", "\u00a0", "\u1680"]
    + [chr(c) for c in range(0x2000, 0x200B)]
    + ["\u2028", "\u2029", "\u202f", "\u205f", "\u3000"]
)


def is_valid_word(word: str) -> bool:
    return bool(word) and not any(ch in WHITE_SPACE for ch in word)


def parse_count(text: str) -> int | None:
    """A plain decimal count (ASCII digits only), or None."""
    text = text.strip(" ")
    if not text or not (text.isascii() and text.isdigit()):
        return None
    return int(text)


def read_lines(path: Path) -> list[str]:
    """Lines of a UTF-8 file; accepts a BOM and LF, CRLF or bare CR line ends."""
    text = path.read_bytes().decode("utf-8-sig")
    return text.replace("\r\n", "\n").replace("\r", "\n").split("\n")


def read_word_counts(path: Path, strip_word: bool = False) -> dict[str, int]:
    """``word<TAB>count`` lines -> {word: count}; invalid lines are skipped.

    A word listed twice keeps its larger count.
    """
    counts: dict[str, int] = {}
    for line in read_lines(path):
        fields = line.split("\t")
        if len(fields) != 2:
            continue
        word, count_text = fields
        if strip_word:
            word = word.strip(" ")
        count = parse_count(count_text)
        if count is None or not is_valid_word(word):
            continue
        if count > counts.get(word, -1):
            counts[word] = count
    return counts


def read_essay(sources: Path) -> dict[str, int]:
    return read_word_counts(sources / ESSAY)


THUOCL_ALL = ("IT", "animal", "caijing", "car", "chengyu", "diming", "food", "law",
              "lishimingren", "medical", "poem")


def read_thuocl(sources: Path, lists=THUOCL_ALL) -> dict[str, dict[str, int]]:
    """{list name: {word: DF}}."""
    return {
        name: read_word_counts(sources / "thuocl" / f"THUOCL_{name}.txt", strip_word=True)
        for name in lists
    }


@dataclass(frozen=True)
class CedictSense:
    """One CC-CEDICT line: its pinyin and its glosses."""
    pinyin: str
    glosses: tuple[str, ...]

    @property
    def syllables(self) -> list[str]:
        return self.pinyin.split()

    @property
    def is_proper(self) -> bool:
        """Proper nouns are written with a capitalised first syllable."""
        syllables = self.syllables
        return bool(syllables) and syllables[0][:1].isupper()


_CEDICT_LINE = re.compile(r"^(\S+) (\S+) \[([^\]]*)\] /(.*)/\s*$")


def read_cedict(sources: Path) -> dict[str, list[CedictSense]]:
    """{simplified word: [sense, ...]} in file order; comment lines skipped."""
    entries: dict[str, list[CedictSense]] = {}
    for line in read_lines(sources / CEDICT):
        if not line or line.startswith("#"):
            continue
        match = _CEDICT_LINE.match(line)
        if not match:
            continue
        word = match.group(2)
        if not is_valid_word(word):
            continue
        glosses = tuple(g for g in match.group(4).split("/") if g)
        entries.setdefault(word, []).append(CedictSense(match.group(3), glosses))
    return entries


@dataclass(frozen=True)
class UdToken:
    form: str
    upos: str
    xpos: str


class UdSentence(list):
    """The tokens of one sentence; `number` is N of its ``sent_id = dev-sN``."""

    def __init__(self, tokens=(), number: int = 0):
        super().__init__(tokens)
        self.number = number


_SENT_ID = re.compile(r"^# sent_id = \S*?(\d+)$")


def read_ud(sources: Path) -> list[UdSentence]:
    """Sentences of the treebank as lists of tokens (multi-word lines skipped)."""
    sentences: list[UdSentence] = []
    current = UdSentence()
    for line in read_lines(sources / UD):
        if not line.strip():
            if current:
                sentences.append(current)
                current = UdSentence()
            continue
        if line.startswith("#"):
            if match := _SENT_ID.match(line):
                current.number = int(match.group(1))
            continue
        fields = line.split("\t")
        if len(fields) < 5 or not fields[0].isdigit():
            continue
        current.append(UdToken(fields[1], fields[3], fields[4]))
    if current:
        sentences.append(current)
    return sentences


def ud_halves(sentences: list[UdSentence]) -> tuple[list[UdSentence], list[UdSentence]]:
    """(odd, even) sentences by the number in their sent_id: the odd ones
    feed the tagger, the even ones are held out to measure it."""
    return ([s for s in sentences if s.number % 2 == 1],
            [s for s in sentences if s.number % 2 == 0])
