"""The segmentation standard of the default dictionary.

The essay list is the vocabulary of an input method, so it holds phrases
(最重要, 来自北京, 这是, 党的) next to words. The dictionary is meant to cut
text the way the Peking University standard does: words, idioms and names
stay whole, while phrases made of words are cut into those words. An entry
of the dictionary outvotes the route through its parts, so every phrase has
to be removed. The rules here decide, from the sources alone, which entries
are phrases (phrase_reason), how person names are cut (person_name_split),
which regular words the lists lack (generated_entries) and how often the
words that the essay list lacks are used (estimate_thuocl_freqs,
unlisted_freq_by_length). Router is the segmenter's route in Python, used to
share out the counts of removed phrases.
"""

from __future__ import annotations

import math
import re
import statistics

from dict_lexicon import (
    ADVERB_BEFORE_SHI, CLOSED_WORDS, LOCATIVE_SUFFIXES, MEASURE_WORDS, NEGATED_MODALS,
    NUMERAL_CHARS, ATTRIBUTIVE_PREFIXES, DETERMINERS, SHORT_BASE_SUFFIXES, PLURAL_PRONOUN_BASES,
)
from dict_sources import CedictSense


def is_han(ch: str) -> bool:
    return "\u3400" <= ch <= "\u9fff" or "\uf900" <= ch <= "\ufaff" or ch >= "\U00020000"


def is_all_han(word: str) -> bool:
    return all(is_han(ch) for ch in word)


# --- generated entries ------------------------------------------------------

def chinese_number(n: int) -> str:
    """1..99 in Chinese numerals (十一, 二十, 九十九)."""
    ones = "零一二三四五六七八九"
    if n < 10:
        return ones[n]
    tens, unit = divmod(n, 10)
    return ("" if tens == 1 else ones[tens]) + "十" + (ones[unit] if unit else "")


def generated_entries() -> dict[str, str]:
    """Regular words that no list holds in full, with their tags.

    The standard writes a number as one word (五十五, 第三十二) and a date
    element as one time word (2001年, 十二月, 三十一日, 8时). The dates cover
    the years 1900-2099, the months and days of a calendar and the hours of a
    day, in Arabic and in Chinese numerals.
    """
    out: dict[str, str] = {}
    ones = "零一二三四五六七八九"
    for n in range(1, 100):
        out[chinese_number(n)] = "m"
        out["第" + chinese_number(n)] = "m"
    for unit in "百千万":
        for d in "一二三四五六七八九两几数":
            out[d + unit] = "m"
    for a, b in zip(ones[1:-1], ones[2:]):  # 三四, 五六: an approximate number
        out[a + b] = "m"
    for y in range(1900, 2100):
        out[f"{y}年"] = "t"
        out["".join(ones[int(d)] for d in str(y)) + "年"] = "t"
    for m in range(1, 13):
        out[f"{m}月"] = "t"
        out[chinese_number(m) + "月"] = "t"
    for d in range(1, 32):
        out[f"{d}日"] = "t"
        out[chinese_number(d) + "日"] = "t"
    for h in range(0, 25):
        out[f"{h}时"] = "t"
    return out


# --- person names -----------------------------------------------------------

def _strip_tones(syllable: str) -> str:
    return re.sub(r"\d", "", syllable).replace("u:", "u").lower()


def person_name_split(word: str, senses: list[CedictSense], surnames: set[str]) -> int:
    """Length of the surname if the CC-CEDICT word is a Chinese full name, else 0.

    A full name has capitalised pinyin for the surname and for the given
    name (Jiang1 Ze2 min2), starts with a known surname, and the gloss spells
    the same name ("Jiang Zemin (1926-2022), ..."). The standard cuts such a
    name into surname and given name.
    """
    if not (2 <= len(word) <= 4):
        return 0
    for sense in senses:
        syllables = sense.syllables
        if len(syllables) != len(word) or not syllables[0][:1].isupper():
            continue
        surname = 2 if len(word) >= 3 and word[:2] in surnames and syllables[1][:1].islower() else 1
        if word[:surname] not in surnames:
            continue
        given = syllables[surname:]
        if not given or not given[0][:1].isupper() or any(s[:1].isupper() for s in given[1:]):
            continue
        spelled = ("".join(_strip_tones(s) for s in syllables[:surname]) + " "
                   + "".join(_strip_tones(s) for s in given))
        if sense.glosses and sense.glosses[0].lower().replace("ü", "u").startswith(spelled):
            return surname
    return 0


# --- phrases ----------------------------------------------------------------

class Vocabulary:
    """What the phrase rules may ask about other entries."""

    def __init__(self, freqs: dict[str, int], tags: dict[str, str], idioms: set[str],
                 lexical: set[str], cedict: dict[str, list[CedictSense]]):
        self.freqs = freqs
        self.tags = tags
        self.idioms = idioms
        self.lexical = lexical  # words that a dictionary (CC-CEDICT, THUOCL) lists
        self.cedict = cedict

    def is_word(self, text: str, min_freq: int = 1) -> bool:
        return self.freqs.get(text, 0) >= min_freq

    def tag(self, text: str) -> str:
        return self.tags.get(text, "")


# Compounds whose halves are both at least this frequent are cut (经济 发展).
COMPOUND_PART_MIN_FREQ = 100

_NOMINAL_TAGS = frozenset(["n", "nr", "ns", "nt", "nz", "vn", "an", "t", "s", "j"])
# Units of time that the standard keeps apart from a locative after them.
TIME_UNITS = frozenset("年天月周")

_NAME_TAGS = frozenset(["nr", "ns", "nt", "nz"])
_COMMON_TAGS = frozenset(["n", "vn", "an", "a", "v"])
_FUNCTION_TAGS = frozenset(["d", "c", "p", "r", "u", "y", "m", "f", "e", "o", "q"])
# One-character nouns that take a suffix of rank or office (村级); k is a
# noun that also works as a suffix (区, 军).
_BASE_NOUN_TAGS = frozenset(["n", "ns", "j", "k"])


def _is_numeral_measure(word: str) -> bool:
    """一次, 三个, 几年, 半个, 首批: a number and a measure word."""
    for cut in range(1, len(word)):
        head, tail = word[:cut], word[cut:]
        # A bare unit is no number: 百年, 千年 and 万物 are words of their own.
        if head in ("百", "千", "万", "亿"):
            continue
        if all(ch in NUMERAL_CHARS for ch in head) or head in ("首", "第一", "头"):
            if tail in MEASURE_WORDS:
                return True
    return False


# A compound that takes this share of the uses of one of its parts is a word
# of its own (社会主义, 知识产权): the part hardly occurs outside it.
LEXICALIZED_SHARE = 0.25
# An adverb and 是 of this share of the adverb's uses is one word (就是 0.28,
# 正是 0.22 of their adverbs; 都是 0.17, 也是 0.14 are phrases).
ADVERB_SHI_SHARE = 0.2
# Longer compounds are always cut into their words (人民 解放军).
LEXICALIZED_MAX_LEN = 4


def _is_lexicalized(word: str, left: str, right: str, vocab: Vocabulary) -> bool:
    return _is_lexicalized_with(word, left if vocab.freqs[left] < vocab.freqs[right] else right,
                                vocab)


def _is_lexicalized_with(word: str, part: str, vocab: Vocabulary,
                         share: float = LEXICALIZED_SHARE) -> bool:
    """The entry takes `share` of the uses of `part` (absent: all)."""
    return vocab.freqs.get(word, 0) >= share * vocab.freqs.get(part, 0)


def _phrase_reasons(word: str, vocab: Vocabulary, disabled: frozenset[str]):
    """The rules that cut this entry into smaller words, in order.

    The rules are tried in order; each that matches yields its name, and
    ending the sequence keeps the entry. `disabled` may also name the
    exceptions of the last rule (keep-rank-suffixed, keep-determiner, and
    keep-lexical-shi of adverb+shi), to measure them.
    Closed-class words, idioms and entries with non-Han characters are never
    phrases. An entry that no dictionary (CC-CEDICT, THUOCL) lists is a
    phrase unless it is a noun with a suffix of rank or office or a
    determiner with a measure word ("unlisted"): the essay list alone is no
    evidence of a word, since most of its entries missing from the
    dictionaries are phrases. A word and a productive suffix (管理局) is no
    exception: the standards disagree on it (one word in the PKU standard,
    word and suffix in the UD treebank).
    """
    if len(word) < 2 or word in CLOSED_WORDS or word in vocab.idioms or not is_all_han(word):
        return
    tag = vocab.tag(word)
    first, last, rest_head, rest_tail = word[0], word[-1], word[1:], word[:-1]

    if last == "们" and rest_tail not in PLURAL_PRONOUN_BASES:
        yield "plural"  # 朋友们 -> 朋友 们
    if _is_numeral_measure(word):
        yield "numeral+measure"
    if (last == "的" and not _is_lexicalized_with(word, rest_tail, vocab)) or (
            first == "的" and word not in vocab.lexical):
        yield "de"  # 我的, 女的, 的人 (but 目的, 似的, 的确 stay)
    if (last in "了着" and vocab.is_word(rest_tail) and not rest_tail.endswith("不")
            and (len(rest_tail) >= 2 or last == "了")
            and not _is_lexicalized_with(word, rest_tail, vocab)):
        yield "aspect"  # 有了, 意味着 (but 受不了, 沉着, 凭着 stay)
    if first == "了" and word not in vocab.lexical:
        yield "aspect"  # 了一 (but 了解, 了不起 stay)
    if last == "是" and (rest_tail in ADVERB_BEFORE_SHI or
                         (len(rest_tail) >= 2 and vocab.tag(rest_tail) in ("d", "c"))) and not (
            len(word) == 2 and "keep-lexical-shi" not in disabled
            and _is_lexicalized_with(word, rest_tail, vocab, ADVERB_SHI_SHARE)):
        yield "adverb+shi"  # 也是, 尤其是 (but 就是, 正是 stay)
    if first in "这那哪" and rest_head == "是":
        yield "demonstrative"  # 这是
    if first == "是" and vocab.is_word(rest_head) and tag not in _FUNCTION_TAGS and tag != "v" \
            and not _is_lexicalized_with(word, rest_head, vocab):
        yield "shi+"  # 是一, 是我 (but 是非 stays)
    if first == "不" and rest_head in NEGATED_MODALS:
        yield "negated-modal"  # 不能, 不会
    if (first in ATTRIBUTIVE_PREFIXES and len(rest_head) >= 2 and vocab.is_word(rest_head)
            and vocab.tag(rest_head) in _NOMINAL_TAGS and tag in _COMMON_TAGS):
        yield "prefix"  # 副主席, 新中国
    if (len(word) >= 3 and last in LOCATIVE_SUFFIXES and vocab.is_word(rest_tail)
            and len(rest_tail) >= 2 and vocab.tag(rest_tail) in _NOMINAL_TAGS
            and tag not in _FUNCTION_TAGS and tag not in _NAME_TAGS):
        yield "noun+locative"  # 历史上, 发展中 (but 实际上 is an adverb)
    if len(word) >= 3 and last == "人" and vocab.tag(rest_tail) == "ns":
        yield "nationality"  # 中国人, 日本人 -> 中国 人
    if (len(word) == 2 and first in TIME_UNITS and last in "来前后内间") or (
            len(word) >= 3 and rest_tail in ("年代", "世纪", "多年", "几年")
            and last in "来前后内间初末底中"):
        yield "time+locative"  # 年来, 年前, 年代初 -> 年 来
    if len(word) >= 3 and last == "于" and vocab.is_word(rest_tail) and len(rest_tail) >= 2:
        yield "verb+yu"  # 取决于, 致力于
    if len(word) >= 4 and tag not in ("i", "l", "m", "t") and not (
            tag in _NAME_TAGS and len(word) <= LEXICALIZED_MAX_LEN) and any(
            vocab.is_word(word[:i], COMPOUND_PART_MIN_FREQ)
            and vocab.is_word(word[i:], COMPOUND_PART_MIN_FREQ)
            and (len(word) > LEXICALIZED_MAX_LEN
                 or not _is_lexicalized(word, word[:i], word[i:], vocab))
            for i in range(2, len(word) - 1)):
        yield "compound"  # 经济发展, 中国共产党
    if word not in vocab.lexical:
        if (len(word) == 2 and last in SHORT_BASE_SUFFIXES and vocab.tag(first) in _BASE_NOUN_TAGS
                and "keep-rank-suffixed" not in disabled):
            return  # 村级, 县级: a noun and a suffix of rank or office
        if len(word) == 2 and first in DETERMINERS and (
                last in MEASURE_WORDS or vocab.tag(last) in ("n", "q", "k")) \
                and "keep-determiner" not in disabled:
            return  # 这次, 各项, 本法: a determiner and a measure word or noun
        yield "unlisted"


def phrase_reason(word: str, vocab: Vocabulary, disabled: frozenset[str] = frozenset()) -> str | None:
    """Why the standard cuts this entry into smaller words, or None to keep it:
    the first rule of _phrase_reasons that matches, leaving out `disabled`."""
    return next((r for r in _phrase_reasons(word, vocab, disabled) if r not in disabled), None)


# --- frequencies ------------------------------------------------------------

def thuocl_scale(essay: dict[str, int], dfs: dict[str, int]) -> float:
    """Median of essay count / DF over the list's words that both sources hold."""
    ratios = [essay[w] / df for w, df in dfs.items() if df > 0 and w in essay]
    return statistics.median(ratios) if ratios else 0.0


def estimate_thuocl_freqs(essay: dict[str, int], thuocl: dict[str, dict[str, int]]) -> dict[str, int]:
    """Frequencies for THUOCL words that the essay list lacks.

    DF counts documents in a corpus of its own, so it is mapped onto the
    essay scale per list: freq = max(1, round(DF * scale)), with scale the
    list's median essay-count/DF ratio over shared words. Words with DF 0
    carry no evidence and are left out; a word in several lists keeps the
    largest estimate.
    """
    estimates: dict[str, int] = {}
    for name in sorted(thuocl):
        dfs = thuocl[name]
        scale = thuocl_scale(essay, dfs)
        for word, df in dfs.items():
            if df == 0 or word in essay:
                continue
            freq = max(1, round(df * scale))
            if freq > estimates.get(word, 0):
                estimates[word] = freq
    return estimates


def unlisted_freq_by_length(essay: dict[str, int], listed: set[str]) -> dict[int, int]:
    """A frequency for listed words that the essay list lacks, per length.

    A word that an input method's 240k-entry vocabulary misses is rare, so it
    gets the lower quartile of the essay counts of listed words of its length.
    """
    by_length: dict[int, list[int]] = {}
    for word, count in essay.items():
        if word in listed:
            by_length.setdefault(min(len(word), 5), []).append(count)
    return {n: max(1, round(statistics.quantiles(counts, n=4)[0]))
            for n, counts in sorted(by_length.items()) if len(counts) >= 4}


class Router:
    """The segmenter's route in Python: the most probable cut by unigram
    log-probabilities, a character that starts no word scoring 1/total, ties
    to the longer word. Used to share out the counts of removed phrases."""

    def __init__(self, freqs: dict[str, int]):
        total = sum(freqs.values())
        self.log_total = math.log(total)
        self.log_p = {w: math.log(f) - self.log_total for w, f in freqs.items() if f > 0}
        self.max_len = max(len(w) for w in self.log_p)

    def cut(self, text: str) -> list[str]:
        n = len(text)
        best = [0.0] * (n + 1)
        end = [0] * (n + 1)
        for i in range(n - 1, -1, -1):
            best_score, best_end = -math.inf, i + 1
            for j in range(i + 1, min(n, i + self.max_len) + 1):
                lp = self.log_p.get(text[i:j])
                if lp is None:
                    if j > i + 1:
                        continue
                    lp = -self.log_total
                score = lp + best[j]
                if score >= best_score:
                    best_score, best_end = score, j
            best[i], end[i] = best_score, best_end
        words, i = [], 0
        while i < n:
            words.append(text[i:end[i]])
            i = end[i]
        return words
