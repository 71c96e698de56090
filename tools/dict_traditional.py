"""Traditional-character forms of the dictionary's simplified words.

A simplified word has these traditional forms:

* the traditional headwords that CC-CEDICT gives it (幹部 for 干部; 乾 and
  幹 for 干). A headword whose every gloss is "variant of ..." is taken only
  if it is another spelling of the same word that is still written: a
  Taiwan variant ("Taiwan variant of", "(Tw) variant of": 螢光), or a plain
  variant of two or more characters naming a form of its own simplified
  word (台灣 "variant of 臺灣|台湾", 公佈 "variant of 公布"). Old and
  archaic variants, and one-character ones (麪 beside 麵, 舩 beside 船),
  are glyphs no longer in use;
* its conversion by the OpenCC tables: the usual form (the longest phrase
  of STPhrases at each position, else the first value of STCharacters),
  that form's Taiwan variant (TWVariants, character by character: 裏 → 裡)
  and the Taiwan variant respelled with the characters that TWPhrases
  changes without changing the word (臺積電 → 台積電 gives 臺 → 台: 竈臺,
  灶臺 and 灶台 for 灶台; 臺視 and 台視 for 台视). Only this chain, never the
  combinations of every character's alternatives, which in a long word
  multiply into spellings nobody writes.

A form identical to the word itself adds nothing. A form that is a word of
the simplified lexicon (`own_words`: 里, 后, 面, 干 are words beside 裡, 後,
麵, 幹) keeps its own entry and is not taken from another word; the
simplified word lists also hold some traditional spellings (為什麼, 台灣,
這裏, 接著 in the essay list, with counts of one), which are forms, not
words of their own.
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


def taiwan_respellings(phrases: dict[str, list[str]],
                       characters: dict[str, list[str]]) -> dict[str, str]:
    """{character: its Taiwan spelling} from the TWPhrases entries that write
    the same word with other characters (臺積電 → 台積電: 臺 → 台).

    Most of TWPhrases gives other words (軟體 for 軟件); an entry is a
    respelling when every character it changes has the same simplified
    character as its replacement (both are values of one STCharacters key:
    台 → 臺 ... 台), not when it changes the word (叮噹 for 丁當).
    """
    simplified: dict[str, set[str]] = {}
    for key, values in characters.items():
        for ch in [key] + values:
            simplified.setdefault(ch, set()).add(key)
    pairs: dict[str, str] = {}
    for key, values in sorted(phrases.items()):
        for value in values:
            changed = [(a, b) for a, b in zip(key, value) if a != b]
            if (len(key) == len(value) and changed
                    and all(simplified.get(a, set()) & simplified.get(b, set())
                            for a, b in changed)):
                for a, b in changed:
                    pairs.setdefault(a, b)
    return pairs


class Converter:
    """Simplified to traditional text by the OpenCC tables."""

    def __init__(self, sources: Path):
        directory = sources / OPENCC
        self.phrases = {k: v[0] for k, v in read_opencc(directory / "STPhrases.txt").items()}
        self.chars = {k: v[0] for k, v in read_opencc(directory / "STCharacters.txt").items()}
        self.taiwan = {k: v[0] for k, v in read_opencc(directory / "TWVariants.txt").items()}
        self.respelled = taiwan_respellings(read_opencc(directory / "TWPhrases.txt"),
                                            read_opencc(directory / "STCharacters.txt"))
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

    def taiwan_respelling(self, taiwan: str) -> str:
        return "".join(self.respelled.get(ch, ch) for ch in taiwan)


def is_variant_reference(gloss: str) -> bool:
    return "variant of" in gloss


def is_written_variant(traditional: str, simplified: str, glosses: list[str]) -> bool:
    """Whether a headword glossed only as a variant is a spelling in use:
    a Taiwan variant, or a plain variant of two or more characters of a form
    of the same simplified word (``variant of 臺灣|台湾`` for 台湾, ``variant
    of 公布`` for 公布)."""
    first = glosses[0]
    if first.startswith(("Taiwan variant of ", "(Tw) variant of ")):
        return True
    if len(traditional) < 2 or not first.startswith("variant of "):
        return False
    target = first[len("variant of "):].split("[", 1)[0].strip()
    return target.split("|")[-1] == simplified


def cedict_traditional(sources: Path) -> dict[str, list[str]]:
    """{simplified word: [traditional headwords]} of CC-CEDICT, in file order,
    without the forms that are only listed as variants no longer written."""
    forms: dict[str, list[str]] = {}
    for line in read_lines(sources / "cedict_ts.u8"):
        if not line or line.startswith("#"):
            continue
        parts = line.split(" ", 2)
        if len(parts) < 3 or "/" not in parts[2]:
            continue
        traditional, simplified, rest = parts
        glosses = [g for g in rest.split("/")[1:] if g.strip()]
        if (glosses and all(is_variant_reference(g) for g in glosses)
                and not is_written_variant(traditional, simplified, glosses)):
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
        taiwan = self.converter.taiwan_variant(usual)
        forms = self.cedict.get(word, []) + [usual, taiwan,
                                             self.converter.taiwan_respelling(taiwan)]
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


def own_words(lexicon: set[str], headwords: set[str], forms: TraditionalForms) -> set[str]:
    """The words of the simplified sources (`lexicon`) that are words of
    their own: a traditional form found here is never taken from another
    word. A word of the lists that is a traditional form of another of
    their words is a traditional spelling (為什麼 beside 为什么), unless
    CC-CEDICT has it as a simplified headword (里, 后, 干, 乾)."""
    spellings = {form for word in lexicon for form in forms.of(word)}
    return lexicon - (spellings - headwords)


def simplified_own_words(sources: Path, forms: TraditionalForms) -> set[str]:
    """own_words of the essay list, THUOCL and CC-CEDICT."""
    headwords = set(read_cedict(sources))
    lexicon = set(read_essay(sources)) | headwords
    for listed in read_thuocl(sources).values():
        lexicon |= set(listed)
    return own_words(lexicon, headwords, forms)


def with_traditional_forms(sources: Path, words: dict[str, int]) -> dict[str, str]:
    """{traditional form: simplified word} for the simplified entries `words`."""
    forms = TraditionalForms(sources)
    return traditional_sources(words, forms, simplified_own_words(sources, forms))
