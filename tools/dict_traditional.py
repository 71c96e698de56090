"""Traditional-character forms of the dictionary's simplified words.

A simplified word has these traditional forms:

* the traditional headwords that CC-CEDICT gives it (幹部 for 干部; 乾 and
  幹 for 干), except forms whose every gloss is "variant of ..." (麪 beside
  麵): they are spellings no longer in use;
* its conversion by the OpenCC tables: the usual form (the longest phrase
  of STPhrases at each position, else the first value of STCharacters) and
  that form's Taiwan variant (TWVariants, character by character: 裏 → 裡).
  Only these two, never the combinations of every character's alternatives,
  which in a long word multiply into spellings nobody writes.

A form identical to the word itself adds nothing. A form that is a word of
the simplified lexicon (`own_words`: 里, 后, 面, 干 are words beside 裡, 後,
麵, 幹) keeps its own entry and is not taken from another word.
"""

from __future__ import annotations

from pathlib import Path

from dict_sources import read_cedict, read_essay, read_lines, read_thuocl

OPENCC = Path("opencc")


def read_opencc(path: Path) -> dict[str, list[str]]:
    """``key<TAB>value [value...]`` lines -> {key: [values]}; comments skipped."""
    table: dict[str, list[str]] = {}
    for line in read_lines(path):
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) == 2 and fields[0] and fields[1].split():
            table[fields[0]] = fields[1].split()
    return table


class Converter:
    """Simplified to traditional text by the OpenCC tables."""

    def __init__(self, sources: Path):
        directory = sources / OPENCC
        self.phrases = {k: v[0] for k, v in read_opencc(directory / "STPhrases.txt").items()}
        self.chars = {k: v[0] for k, v in read_opencc(directory / "STCharacters.txt").items()}
        self.taiwan = {k: v[0] for k, v in read_opencc(directory / "TWVariants.txt").items()}
        self.longest_phrase = max(map(len, self.phrases), default=1)

    def usual(self, text: str) -> str:
        out, i = [], 0
        while i < len(text):
            for j in range(min(len(text), i + self.longest_phrase), i + 1, -1):
                if text[i:j] in self.phrases:
                    out.append(self.phrases[text[i:j]])
                    i = j
                    break
            else:
                out.append(self.chars.get(text[i], text[i]))
                i += 1
        return "".join(out)

    def taiwan_variant(self, traditional: str) -> str:
        return "".join(self.taiwan.get(ch, ch) for ch in traditional)


def cedict_traditional(sources: Path) -> dict[str, list[str]]:
    """{simplified word: [traditional headwords]} of CC-CEDICT, in file order,
    without the forms that are only listed as variants."""
    forms: dict[str, list[str]] = {}
    for line in read_lines(sources / "cedict_ts.u8"):
        if not line or line.startswith("#"):
            continue
        parts = line.split(" ", 2)
        if len(parts) < 3 or "/" not in parts[2]:
            continue
        traditional, simplified, rest = parts
        glosses = [g for g in rest.split("/")[1:] if g.strip()]
        if glosses and all("variant of" in g for g in glosses):
            continue
        listed = forms.setdefault(simplified, [])
        if traditional not in listed:
            listed.append(traditional)
    return forms


class TraditionalForms:
    def __init__(self, sources: Path):
        self.converter = Converter(sources)
        self.cedict = cedict_traditional(sources)

    def of(self, word: str) -> list[str]:
        """The word's traditional forms other than itself, without repeats."""
        usual = self.converter.usual(word)
        forms = self.cedict.get(word, []) + [usual, self.converter.taiwan_variant(usual)]
        out: list[str] = []
        for form in forms:
            if form != word and form not in out and len(form) == len(word):
                out.append(form)
        return out


def traditional_sources(words: dict[str, int], forms: TraditionalForms,
                        own_words: set[str]) -> dict[str, str]:
    """{traditional form: the simplified word it is taken from}.

    `words` are the simplified entries with their frequencies. A form that
    several words share (乾 from 干 and from 乾) is taken from the most
    frequent one; a form in `own_words` is not taken at all.
    """
    taken: dict[str, str] = {}
    for word in sorted(words, key=lambda w: (-words[w], w.encode("utf-8"))):
        for form in forms.of(word):
            if form not in own_words and form not in words and form not in taken:
                taken[form] = word
    return taken


def simplified_lexicon(sources: Path) -> set[str]:
    """Every word of the simplified sources (essay list, THUOCL, CC-CEDICT's
    simplified headwords): a traditional form found here is a word of its
    own and is never taken from another word."""
    words = set(read_essay(sources)) | set(read_cedict(sources))
    for listed in read_thuocl(sources).values():
        words |= set(listed)
    return words


def with_traditional_forms(sources: Path, words: dict[str, int]) -> dict[str, str]:
    """{traditional form: simplified word} for the simplified entries `words`."""
    return traditional_sources(words, TraditionalForms(sources), simplified_lexicon(sources))
