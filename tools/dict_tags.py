"""Part-of-speech tags of the default dictionary, in the Peking University set.

Sources, strongest first (the first that has an opinion decides):

1. the closed classes of dict_lexicon.py (pronouns, prepositions, ...);
2. the tag a generated entry was made with (numerals m, dates t);
3. the UD treebank's gold tags (odd sentences only; the even ones are held
   out to measure the tagger), mapped from UPOS/XPOS, majority vote;
4. THUOCL's categories: idioms i; historical persons nr and place names ns
   unless CC-CEDICT knows the word as a common word or names its kind;
5. CC-CEDICT glosses: "to ..." verbs, "CL:" nouns, "classifier for" measure
   words, proper nouns from the capitalised pinyin (persons nr, places ns,
   organisations nt, others nz), idioms i, onomatopoeia o, interjections e;
6. the other THUOCL lists (domain terms, nouns);
7. word formation: a place suffix (省/市/县 ...) ns, 化 vn, anything else n.
Anything left is a noun (n); an entry without Han characters is x.
"""

from __future__ import annotations

import re
from collections import Counter

from dict_lexicon import (
    CLOSED_WORDS, CONJUNCTIONS, LOCATIVES, NOUN_SUFFIXES, PLACE_SUFFIXES, PREPOSITIONS,
)
from dict_sources import CedictSense, UdToken

TAGS = {
    "n": "common noun", "nr": "person name", "ns": "place name", "nt": "organisation name",
    "nz": "other proper noun", "v": "verb", "vn": "verb also used as a noun",
    "vd": "verb used as an adverb", "a": "adjective", "ad": "adjective used as an adverb",
    "an": "adjective also used as a noun", "b": "non-predicate adjective", "d": "adverb",
    "m": "numeral", "q": "measure word", "r": "pronoun", "p": "preposition",
    "c": "conjunction", "u": "particle", "y": "modal particle", "e": "interjection",
    "o": "onomatopoeia", "t": "time word", "s": "place word", "f": "locative",
    "i": "idiom", "l": "fixed expression", "j": "abbreviation", "k": "suffix", "h": "prefix",
    "x": "non-Chinese string",
}

# --- UD: Penn-Chinese-Treebank-style XPOS (with UPOS) onto the PKU set ------

_UD_TO_PKU = {
    "NN": "n", "NNB": "q", "NNP": "nz", "VV": "v", "VC": "v", "MD": "v", "CD": "m",
    "IN": "p", "RB": "d", "JJ": "a", "CC": "c", "PRP": "r", "PRD": "r", "WP": "r",
    "DT": "r", "AS": "u", "BB": "p", "DEC": "u", "DEV": "u", "UH": "y", "SFN": "k",
    "PFA": "h", "SFV": "u", "SFA": "u", "FW": "x", "ADD": "n",
}


def ud_tag(token: UdToken) -> str | None:
    """The PKU tag for one UD token, or None for punctuation and the like."""
    if token.upos in ("PUNCT", "SYM"):
        return None
    if token.xpos == "IN":
        if token.form in LOCATIVES:
            return "f"
        if token.form in CONJUNCTIONS and token.form not in PREPOSITIONS:
            return "c"
    if token.upos == "SCONJ" and token.xpos == "RB":
        return "c"
    return _UD_TO_PKU.get(token.xpos)


def ud_votes(sentences: list[list[UdToken]]) -> dict[str, Counter]:
    votes: dict[str, Counter] = {}
    for sentence in sentences:
        for token in sentence:
            tag = ud_tag(token)
            if tag is not None:
                votes.setdefault(token.form, Counter())[tag] += 1
    return votes


# Pairs of uses that one tag of the set names together: a word seen as
# both noun and verb is vn, as noun and suffix k (人 in 中国 人 and on its
# own), as adjective and adverb ad (主要, 一般), as adjective and verb a (the
# treebank writes an adjective as a predicate VV), as noun and adjective an.
_BOTH_USES = (("n", "v", "vn"), ("n", "k", "k"), ("a", "d", "ad"), ("a", "v", "a"),
              ("n", "a", "an"))
# Each use of such a pair must make this share of the word's uses: one
# suffix use among twenty as a noun does not make a suffix.
BOTH_USES_MIN_SHARE = 0.2


def ud_majority(counter: Counter) -> str:
    """The most frequent tag, or the tag of two uses that each make
    BOTH_USES_MIN_SHARE of the word's uses and together at least half."""
    uses = sum(counter.values())
    for first, second, both in _BOTH_USES:
        if min(counter[first], counter[second]) >= BOTH_USES_MIN_SHARE * uses and \
                counter[first] + counter[second] >= uses / 2:
            return both
    # Ties go to the alphabetically first tag, for reproducible output.
    return min(counter.items(), key=lambda kv: (-kv[1], kv[0]))[0]


# --- CC-CEDICT glosses ------------------------------------------------------

_NOISE = re.compile(
    r"^(CL:|Taiwan pr\.|also pr\.|also written|abbr\. for|old variant of|variant of|"
    r"see |used in |erhua variant|same as |surname )"
)
_LIFE_DATES = re.compile(r"\((?:c\. ?)?-?\d{1,4}\s*(?:BC|AD)?\s*[-–]|\(\d{3,4}\)|\(-\d|\bb\. ?\d|\(died")
_PLACE = re.compile(
    r"\b(county|city|province|prefecture|district|town|township|village|river|mountains?|"
    r"lake|island|islands|capital|region|country|kingdom|peninsula|sea|ocean|desert|"
    r"valley|port|bay|strait|plateau|basin|autonomous|municipality|state of|republic|"
    r"continent|street|avenue|canal|gulf|mt|mount)\b", re.I)
_ORG = re.compile(
    r"\b(university|college|institute|academy|company|corporation|corp|inc|party|"
    r"association|committee|commission|bank|ministry|bureau|agency|organization|"
    r"organisation|council|union|federation|league|society|foundation|hospital|"
    r"court|army|navy|department|office|administration|newspaper|airlines?|group|"
    r"television|network|parliament|congress|assembly|school|library|museum)\b", re.I)
_ADJ_END = re.compile(r"(ful|ous|ive|able|ible|less|ish|ic|ical|ly|[a-z]{3}[^e]ed)$")
_NOUNISH_END = re.compile(r"(tion|sion|ment|ance|ence|ing|ure|age|ity|ness|ship|ism|sis)$")
_TIME = re.compile(r"^(today|tomorrow|yesterday|this year|last year|next year|morning|"
                   r"afternoon|evening|night|noon|midnight|now|nowadays|at present|"
                   r"currently|at that time|the past|the future|spring|summer|autumn|"
                   r"winter|(\w+ )?festival|new year|recently|nightfall|dawn|dusk|"
                   r"(the )?day (before|after)|weekend)\b", re.I)
_LY_ADJECTIVES = frozenset(["only", "early", "daily", "friendly", "lovely", "ugly", "holy"])
# Nouns that end in -ly like an adverb.
_LY_NOUNS = frozenset(["butterfly", "dragonfly", "fly", "firefly", "belly", "lily", "jelly",
                       "bully", "ally", "family", "assembly", "rally", "monopoly", "anomaly"])
_TIME_CHARS = frozenset("天年月日时晚早夜晨季节期代今昨明")
_ADVERB_GLOSS = re.compile(r"^(in fact|in reality|actually|basically|generally|mostly|"
                           r"on the whole|finally|certainly|surely|probably|perhaps|"
                           r"almost|nearly|already|still|again|only|just|merely|very|"
                           r"extremely|quite|rather|really|indeed|simply|especially|"
                           r"particularly|gradually|suddenly|immediately|often|always|"
                           r"never|ever|once|together|mutually|personally|secretly|"
                           r"originally|of course|at once|no longer|not yet|in advance|"
                           r"in the end|at last|above all|after all|in turn|one after (?:the other|another)|"
                           r"in succession|at least|at most|for the most part|similarly|likewise|as it turns out|"
                           r"more and more|increasingly|exactly|precisely|approximately|"
                           r"about to|in person|by chance|by accident|in time|so far|to date|until now|up to now|"
                           r"up till now|hitherto|beforehand|at first)\b", re.I)


# English adjectives that glosses use as their head word and that no ending
# gives away.
COMMON_ADJECTIVES = frozenset("""
big small large little good bad new old young high low long short tall fast quick slow
rapid early late hot cold warm cool hard soft easy difficult strong weak heavy light
bright dark clean dirty rich poor cheap expensive full empty deep shallow wide broad
narrow thick thin fat open close near far true false right wrong real sure clear safe
great huge tiny main major minor basic common rare strange simple complex quiet loud
busy free happy sad angry glad proud calm brave kind polite rude honest fair smart wise
stupid clever lazy healthy sick ill tired dear sweet sour bitter fresh ripe raw wet dry
smooth rough sharp flat round straight square red green blue yellow white black
ancient modern recent current present certain whole entire complete perfect correct
proper exact direct solid fine nice pretty ugly beautiful elegant noble sacred holy
formal normal regular general special particular urgent serious severe intense extreme
positive negative active passive obvious firm steady stable loose tight
important unimportant significant different indifferent definite strict necessary
unnecessary possible impossible independent efficient sufficient frequent apparent
evident prominent dominant innocent distant excellent abundant elegant arrogant
brilliant ignorant magnificent intelligent impatient extravagant violent fragrant
indignant convenient diligent pleasant silent transient constant eloquent consistent
benevolent permanent intermittent relevant urgent similar equal familiar popular
peculiar vulgar singular precise accurate sincere secure mature pure obscure
stringent rigorous appropriate adequate moderate separate specific concrete external
internal average outstanding grand mistaken widespread universal emerging far-reaching
honest earnest modest various numerous highest tallest latest greatest
unique gentle tender contrary diverse superior inferior substantial robust ample
sparse divine vast mild harsh fierce brief keen vivid sole mere steep
dense crude bare naive humble subtle tense remote vague absurd acute natural
physical political social final original practical essential critical typical
moral mental casual vital fatal rural loyal ideal neutral annual mutual partial
visible invisible flexible stiff fragile awkward clumsy cruel fond eager shy same stubborn
voluntary ordinary temporary primary secondary contemporary literary imaginary elementary
monetary solitary customary arbitrary honorary stationary revolutionary extraordinary
""".split())


# Adjectives of relation, which the PKU set tags b (non-predicate
# adjective): 国际 "international", 私人 "private", 官方 "official". They
# name a noun's domain rather than a quality and do not stand as predicates.
RELATIONAL_ADJECTIVES = frozenset("""
international national domestic foreign local private public official legal federal
municipal provincial regional global personal
""".split())


def _clean_glosses(senses: list[CedictSense]) -> list[tuple[CedictSense, list[str]]]:
    out = []
    for sense in senses:
        glosses = [g for g in sense.glosses if not _NOISE.match(g)]
        if glosses:
            out.append((sense, glosses))
    return out


def is_cedict_surname(senses: list[CedictSense]) -> bool:
    return any(g.startswith("surname ") for s in senses for g in s.glosses)


def _proper_tag(word: str, glosses: list[str]) -> str:
    text = "; ".join(glosses)
    if _LIFE_DATES.search(text):
        return "nr"
    first = glosses[0]
    if _ORG.search(first):
        return "nt"
    if _PLACE.search(first):
        return "ns"
    # A bare capitalised name ("Japan", "Hawaii") names a place far more often
    # than a person in this dictionary; persons carry their life dates.
    if re.fullmatch(r"[A-Z][a-zé'-]+(?: [A-Z][a-zé'-]+)?(?: \(.*\))?", first):
        return "ns"
    return "nz"


# "see 廣州市|广州市[Guang3 zhou1 Shi4]": a word explained by another entry.
_SEE = re.compile(r"^see (?:also )?(?:[^|\[\s]+\|)?([^|\[\s]+)\[")
# A leading qualifier of a gloss: "(of sb) to express", "(bound form) to".
_QUALIFIER = re.compile(r"^\(([^)]*)\)\s*")
# Qualifiers of senses that are out of use or only found inside longer
# words: such a sense says nothing about the word on its own in today's
# text (云 "(classical) to say" beside "cloud", 号 "(bound form) to wail").
_DATED_QUALIFIER = re.compile(r"^(classical|archaic|old|literary|obsolete|old usage|"
                              r"in ancient times|ancient|bound form)$", re.I)
_TRAILING_QUALIFIER = re.compile(r"\s\(([^)]*)\)$")
# Last characters that make a noun of a word whatever its gloss reads like:
# 神学 "theological", 攻势 "(military) offensive", 磁性 "magnetic", 添加剂
# "additive", 形容词 "adjective".
_NOMINAL_LAST_CHARS = frozenset("学势性剂物者词器")
# English nouns whose ending reads like an adjective's.
_NOUNS_LIKE_ADJECTIVES = frozenset("""
motive locomotive detective cooperative additive executive prerogative explosive adjective
derivative preservative representative initiative narrative directive archive incentive
sedative contraceptive laxative adhesive
""".split())
# Last characters of the non-predicate adjectives of kind: 重型 "heavy",
# 大型 "large-scale" (one cannot say 很重型).
_KIND_LAST_CHARS = frozenset("型")
_COLOURS = frozenset("white black red green blue yellow purple grey gray brown orange pink".split())
# A verb glossed in the passive without its "to" ("be honored with").
_PASSIVE_GLOSS = re.compile(r"^be \w+(?:ed|en) (?:with|by|to|in|of|as|at|for)\b")
# Glosses that make a word a verb like a modal ("unable to", "willing to").
_MODAL_GLOSS = re.compile(r"^((un)?(able|unable|willing|unwilling|ready|eager|likely|bound|"
                          r"certain|sure|supposed|allowed|obliged|forced|apt) to\b|not to )")


def _items(gloss: str, keep_dated: bool = False) -> list[str]:
    """The parts of one gloss ("(of sb) to express; to state") without their
    leading qualifiers; parts of a dated sense are left out unless
    `keep_dated`."""
    out = []
    for part in gloss.split("; "):
        part = part.strip()
        dated = False
        while (match := _QUALIFIER.match(part)) and match.end() < len(part):
            dated = dated or bool(_DATED_QUALIFIER.match(match.group(1)))
            part = part[match.end():]
        if (match := _TRAILING_QUALIFIER.search(part)) and _DATED_QUALIFIER.match(match.group(1)):
            dated = True  # 听 "smile (archaic)"
        if part and (keep_dated or not dated):
            out.append(part)
    return out


def see_reference(senses: list[CedictSense]) -> str | None:
    """The simplified word that a sense made only of "see ..." points at."""
    for sense in senses:
        matches = [_SEE.match(g) for g in sense.glosses]
        if matches and all(matches):
            return matches[0].group(1)  # 资阳 "see 资阳市/see 资阳区": the first
    return None


def cedict_tag(word: str, senses: list[CedictSense],
               cedict: dict[str, list[CedictSense]] | None = None) -> str | None:
    """A tag read off the glosses of a CC-CEDICT word, or None.

    With `cedict`, a word explained only by a reference ("see 广州市") takes
    the tag of the word it names.
    """
    if is_cedict_surname(senses) and len(word) <= 2 and all(
            s.is_proper for s in senses if not any(g.startswith("variant") for g in s.glosses)):
        return "nr"
    cleaned = _clean_glosses(senses)
    if not cleaned:
        target = see_reference(senses) if cedict is not None else None
        if target and target != word and target in cedict:
            return cedict_tag(target, cedict[target])
        return None
    all_glosses = [g for _, gs in cleaned for g in gs]
    if any("(idiom" in g for g in all_glosses):
        return "i"
    # Common senses first: a proper noun that is also a common word (e.g. a
    # surname that is also a verb) keeps the common word's tag.
    common = [(s, gs) for s, gs in cleaned if not s.is_proper]
    if not common:
        return _proper_tag(word, cleaned[0][1])
    # The first common sense that is still in use decides.
    glosses, items = common[0][1], []
    for _, sense_glosses in common:
        items = [item for g in sense_glosses for item in _items(g)]
        if items:
            glosses = sense_glosses
            break
    if not items:
        # Every sense is dated (抉择 "to choose (literary)"): the word is
        # still what its first sense says.
        glosses = common[0][1]
        items = [item for g in glosses for item in _items(g, keep_dated=True)]
    if not items:
        return "n"
    if re.match(r"the (?:[A-Z][a-z]+ )*[A-Z][a-z]+$", items[0]):
        return _proper_tag(word, items)  # 北极 "the North Pole", 圣经 "the Bible"
    raw_lower = glosses[0].lower()
    first = items[0]
    lower = first.lower()
    has_cl = any(g.startswith("CL:") for s, _ in common for g in s.glosses)
    if re.match(r"^\(?(classifier|measure word)", raw_lower) or (
            len(word) == 1 and raw_lower.startswith("classifier")):
        return "q"
    if "(onom" in raw_lower or "onomatopoeia" in raw_lower:
        return "o"
    if "interjection" in raw_lower or "exclamation" in raw_lower:
        return "e"
    if re.search(r"modal particle|sentence-final|final particle", raw_lower):
        return "y"
    if raw_lower.startswith("(particle") or raw_lower.startswith("particle"):
        return "u"
    texts = items
    verb_items = [t for t in texts if t.startswith("to ")]
    if _MODAL_GLOSS.match(lower) or _PASSIVE_GLOSS.match(lower):
        return "v"  # 无法 "unable to", 无 "not to have", 荣获 "be honored with"
    if re.match(r"(for example|for instance|such as|there (?:is|are|still|remains?)\b)", lower):
        return "v"  # 例如, 比如: the standard's verbs of giving an example; 还有 "there still remain(s)"
    if lower.startswith("to "):
        # A verb with a CL: or a noun sense is used as a noun too (交通 "to
        # be connected/traffic", 表示 "to express/expression"). Leaving the
        # verb's own nominalisations out (to make 表示 v) tagged worse.
        nounish = has_cl or any(not t.startswith(("to ", "(")) and not _ADJ_END.search(t)
                                for t in texts)
        return "vn" if nounish and len(word) >= 2 else "v"
    if _TIME.match(lower) and word[-1] in _TIME_CHARS:
        return "t"
    head = re.sub(r"\(.*?\)", "", first).strip().lower()
    if re.match(r"(very|extremely|quite|rather|so) (?!far$)\w+$", head):
        return "a"  # "very close"
    if _ADVERB_GLOSS.match(lower) and not has_cl:
        return "d"
    if verb_items and (_NOUNISH_END.search(head) or (
            " " not in head and (not _ADJ_END.search(head) or head in _NOUNS_LIKE_ADJECTIVES)
            and head not in COMMON_ADJECTIVES
            and not _ADVERB_GLOSS.match(head))):
        return "vn"  # 发展 "development/to develop", 作战 "combat/to fight"
    one_word_head = bool(head) and " " not in head and not has_cl
    if one_word_head and head in RELATIONAL_ADJECTIVES and "(" not in first:
        return "b"  # but 官员 "official (in an organization)" is a noun
    if one_word_head and _ADJ_END.search(head) and not _NOUNISH_END.search(head) \
            and head not in _LY_NOUNS:
        if head in _NOUNS_LIKE_ADJECTIVES or (len(word) >= 2 and word[-1] in _NOMINAL_LAST_CHARS):
            return "n"  # 神学 "theological", 攻势 "(military) offensive"
        if _names_its_noun(head, texts[1:]):
            return "n"  # 临床 "clinical/clinic"
        if head.endswith("ly") and head not in _LY_ADJECTIVES:
            # "quickly" beside "quick": an adjective used as an adverb.
            also_adjective = any(_ADJ_END.search(t) and not t.endswith("ly") for t in texts[1:])
            return "ad" if also_adjective else "d"
        if _lists_its_adverb(texts):
            return "ad"  # 通常 "usual/usually"
        return "a"
    if head.startswith(("very ", "extremely ", "so ")) or head in COMMON_ADJECTIVES:
        if len(word) >= 2 and word[-1] == "色" and head in _COLOURS:
            return "n"  # 白色 "white": the colour
        return "ad" if _lists_its_adverb(texts) else "a"
    if not has_cl and _adjective_head(head) and word[-1] not in _NOMINAL_LAST_CHARS:
        return "a"  # 善良 "good and honest", 不足 "insufficient"
    return "n"


def _adjective_head(head: str) -> bool:
    """A head of adjectives joined by "and" ("good and honest"), or one
    adjective of the list negated by a prefix ("insufficient")."""
    parts = head.split(" and ")
    if len(parts) > 1:
        return all(" " not in p and (p in COMMON_ADJECTIVES or _ADJ_END.search(p)) and
                   not _NOUNISH_END.search(p) and not p.endswith("ly") for p in parts)
    negated = re.match(r"(?:un|in|im|ir|il)(.{4,})$", head)
    return bool(negated) and negated.group(1) in COMMON_ADJECTIVES


def _lists_its_adverb(items: list[str]) -> bool:
    """The gloss gives an adjective and its -ly adverb (usual/usually)."""
    words = {t.lower() for t in items if " " not in t}
    return any(a + "ly" in words or a[:-1] + "ily" in words or a + "ally" in words
               or a[:-2] + "ly" in words for a in words if not a.endswith("ly"))


def _names_its_noun(adjective: str, others: list[str]) -> bool:
    """An -ic/-ical adjective followed by its own noun (theological/theology):
    the gloss names the field or thing, the word is the noun."""
    if not re.search(r"(ic|ical)$", adjective):
        return False
    stem = re.sub(r"(ical|ic)$", "", adjective)
    return len(stem) >= 4 and any(
        " " not in t and t.lower() != adjective and t.lower().startswith(stem)
        and (t.lower().endswith("ic") or not _ADJ_END.search(t.lower()))
        for t in others)


# --- word formation ---------------------------------------------------------

_PLACE_SUFFIXES = frozenset("省市县区乡镇村州岛湖山河江")
_VERB_SUFFIXES = frozenset("化")


def formation_tag(word: str) -> str:
    if not any("\u3400" <= ch <= "\u9fff" for ch in word):
        return "x"
    last = word[-1]
    if len(word) >= 3 and last in _PLACE_SUFFIXES:
        return "ns"
    if len(word) >= 2 and last in _VERB_SUFFIXES:
        return "vn"
    return "n"


# Treebank uses as a suffix that overrule a hand-set noun or measure word
# (台 seen once as a suffix stays the measure word of 15 台).
MIN_SUFFIX_VOTES = 3

THUOCL_CATEGORY_TAGS = {"chengyu": "i", "lishimingren": "nr", "diming": "ns"}


def assign_tag(word: str, generated_tag: str | None, ud: dict[str, Counter],
               thuocl_lists: list[str], cedict: dict[str, list[CedictSense]]) -> str:
    """The tag of one entry from the sources, in the order of the module doc."""
    if word in CLOSED_WORDS:
        if (CLOSED_WORDS[word] in ("n", "q") and word in ud and ud_majority(ud[word]) == "k"
                and ud[word]["k"] >= MIN_SUFFIX_VOTES):
            return "k"  # a measure word or noun that the treebank mostly sees as a suffix: 场, 部
        return CLOSED_WORDS[word]
    if generated_tag:
        return generated_tag
    if word in ud:
        tag = ud_majority(ud[word])
        if tag == "nz":
            # UD says "proper noun"; CEDICT or THUOCL knows which kind.
            for name in thuocl_lists:
                if name in THUOCL_CATEGORY_TAGS and THUOCL_CATEGORY_TAGS[name] != "i":
                    return THUOCL_CATEGORY_TAGS[name]
            proper = [s for s in cedict.get(word, []) if s.is_proper]
            if len(word) == 1 and proper and proper[0].glosses[0].startswith("surname "):
                return "nr"  # 陈, 李: the surname, cut from a name (but 明 is the dynasty)
            if word in cedict:
                kind = cedict_tag(word, cedict[word], cedict)
                if kind in ("nr", "ns", "nt", "nz"):
                    return kind
        return tag
    if word in NOUN_SUFFIXES or word in PLACE_SUFFIXES:
        return "k"
    cedict_says = cedict_tag(word, cedict[word], cedict) if word in cedict else None
    if cedict_says == "a" and len(word) == 2 and word[-1] in _KIND_LAST_CHARS:
        cedict_says = "b"
    for name in thuocl_lists:
        # A place or person list does not overrule a common word (电视台);
        # a kind of name that CC-CEDICT gives (北京大学 nt) is more precise.
        if name in THUOCL_CATEGORY_TAGS and (name == "chengyu" or cedict_says in (None, "nz")):
            return THUOCL_CATEGORY_TAGS[name]
    if cedict_says == "v" and len(word) >= 2 and any(
            name not in THUOCL_CATEGORY_TAGS for name in thuocl_lists):
        return "vn"  # a verb that a domain's term list holds names the act: 注册, 突破
    if cedict_says:
        return cedict_says
    if thuocl_lists:
        return "n"
    return formation_tag(word)
