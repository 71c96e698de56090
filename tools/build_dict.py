#!/usr/bin/env python3
"""Build the default dictionary data/dict.txt from the third-party sources.

Output format: one entry per line, ``word freq tag`` (single spaces, an
unsigned decimal frequency, a part-of-speech tag of the Peking University
set), UTF-8 without BOM, LF line ends, no header, sorted by the UTF-8 bytes
of the word. Running the script twice gives identical bytes.

Sources (under --sources, default ../shared/data/sources from the repo root):
essay-zh-hans.txt (words with corpus counts), THUOCL word lists, CC-CEDICT,
the UD Chinese GSD treebank and the OpenCC conversion tables; see
dict_sources.py and dict_traditional.py for the readers.

Pipeline, one function each:

1. collect candidates: every essay entry with its count, the words of
   CC-CEDICT and of the THUOCL lists in THUOCL_LISTS that the essay list
   lacks (estimated frequencies), and generated numerals and dates;
2. tag every candidate (dict_tags.assign_tag);
3. apply the segmentation standard (dict_standard): full person names are
   replaced by the given name, phrases are removed;
4. share out the counts of removed essay phrases over the words the route
   cuts them into, so that the words keep the uses the phrases took;
5. add the traditional forms of the words (dict_traditional), each with
   its simplified word's tag and frequency;
6. write.
"""

from __future__ import annotations

import argparse
import sys
from dataclasses import dataclass, field
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from dict_sources import (  # noqa: E402
    DEFAULT_SOURCES, REPO_ROOT, read_cedict, read_essay, read_thuocl, read_ud, ud_halves,
)
from dict_standard import (  # noqa: E402
    Router, Vocabulary, estimate_thuocl_freqs, generated_entries, is_han, person_name_split,
    phrase_reason, unlisted_freq_by_length,
)
from dict_lexicon import CLOSED_WORDS  # noqa: E402
from dict_tags import assign_tag, is_cedict_surname, ud_votes  # noqa: E402
from dict_traditional import with_traditional_forms  # noqa: E402

DEFAULT_OUTPUT = REPO_ROOT / "data" / "dict.txt"

# THUOCL lists whose words are taken. Left out: poem (verse lines, not
# words) and law (long names of statutes and offices).
THUOCL_LISTS = ("IT", "animal", "caijing", "car", "chengyu", "diming", "food",
                "lishimingren", "medical")

# CC-CEDICT words longer than this are sentences and titles, not words.
MAX_CEDICT_WORD = 6

# A traditional form's frequency is this share of its simplified word's.
# The forms raise the total, which makes every word of a route cost more;
# measured on simplified news, a full copy costs nothing (F1 0.9016 without
# the forms, 0.9019 with full copies, 0.9019, 0.9016 and 0.9015 with the
# shares 0.5, 0.25 and 0.1), and it keeps traditional text cut like its
# simplified original.
TRADITIONAL_SHARE = 1.0

# The share of a surname's own count that the full names cut into it must
# add for the surname to be tagged nr (see split_person_names).
SURNAME_NAME_SHARE = 0.1


@dataclass
class Entry:
    word: str
    freq: int
    tag: str = ""


@dataclass
class Sources:
    essay: dict[str, int]
    thuocl: dict[str, dict[str, int]]
    cedict: dict
    ud_train: list = field(default_factory=list)


def read_sources(sources: Path, treebank: bool = True) -> Sources:
    ud_train, _held_out = ud_halves(read_ud(sources)) if treebank else ([], [])
    return Sources(read_essay(sources), read_thuocl(sources, THUOCL_LISTS),
                   read_cedict(sources), ud_train)


def cedict_words(src: Sources) -> set[str]:
    return {w for w in src.cedict
            if len(w) <= MAX_CEDICT_WORD and all(is_han(ch) for ch in w)}


def collect_candidates(src: Sources) -> tuple[dict[str, int], dict[str, str]]:
    """{word: freq} of every candidate, and {word: tag} of the generated ones."""
    freqs = dict(src.essay)
    listed = cedict_words(src) | {w for words in src.thuocl.values() for w in words}
    for word, freq in estimate_thuocl_freqs(src.essay, src.thuocl).items():
        freqs.setdefault(word, freq)
    by_length = unlisted_freq_by_length(src.essay, listed)
    for word in sorted(cedict_words(src)):
        if word not in freqs:
            freqs[word] = by_length[min(len(word), 5)]
    generated = generated_entries()
    for word in generated:
        if word not in freqs:
            freqs[word] = by_length[min(len(word), 5)]
    return freqs, generated


def tag_candidates(src: Sources, freqs: dict[str, int], generated: dict[str, str]) -> dict[str, str]:
    ud = ud_votes(src.ud_train)
    in_lists: dict[str, list[str]] = {}
    for name in sorted(src.thuocl):
        for word in src.thuocl[name]:
            in_lists.setdefault(word, []).append(name)
    return {w: assign_tag(w, generated.get(w), ud, in_lists.get(w, []), src.cedict)
            for w in freqs}


def split_person_names(src: Sources, freqs: dict[str, int], tags: dict[str, str],
                       generated: dict[str, str]) -> tuple[dict[str, int], set[str], int]:
    """Cut full person names into surname and given name, as the standard does.

    The names are the CC-CEDICT full names (person_name_split) and the
    THUOCL historical persons of three or four characters that start with a
    CC-CEDICT surname. The name's entry goes; its count is added to the
    surname and to the given name, which become entries if they are not
    already and are tagged nr (in `tags`) unless CC-CEDICT or the closed
    classes know them as other words. Returns the kept {word: freq}, the
    given names and the number of names cut.
    """
    surnames = {w for w, senses in src.cedict.items() if is_cedict_surname(senses)}
    splits: dict[str, int] = {}
    for word in sorted(freqs):
        if word in generated:
            continue
        if word in src.cedict:
            split = person_name_split(word, src.cedict[word], surnames)
        elif word in src.thuocl.get("lishimingren", {}) and 3 <= len(word) <= 4:
            split = 2 if word[:2] in surnames else 1 if word[0] in surnames else 0
        else:
            split = 0
        if split:
            splits[word] = split
    kept = dict(freqs)
    given_names: set[str] = set()
    from_names: dict[str, int] = {}
    for word, split in splits.items():
        count = kept.pop(word)
        for part in (word[:split], word[split:]):
            if part not in kept or (part not in src.cedict and part not in CLOSED_WORDS):
                tags[part] = "nr"
            kept[part] = kept.get(part, 0) + count
            if part == word[:split]:
                from_names[part] = from_names.get(part, 0) + count
        if len(word) - split >= 2:
            given_names.add(word[split:])
    # A surname that the names give a tenth of its uses on top of its own
    # (陈, 刘, 赵, whose other senses are bound or literary) stands alone in
    # running text as the surname cut from a name.
    treebank = {token.form for sentence in src.ud_train for token in sentence}
    for part, count in from_names.items():
        if (len(part) == 1 and part in surnames and part not in CLOSED_WORDS
                and part not in treebank and count >= SURNAME_NAME_SHARE * freqs.get(part, 0)):
            tags[part] = "nr"
    return kept, given_names, len(splits)


def apply_standard(src: Sources, freqs: dict[str, int], tags: dict[str, str],
                   generated: dict[str, str], disabled: frozenset[str] = frozenset()
                   ) -> tuple[dict[str, int], dict[str, int], dict[str, str]]:
    """(kept {word: freq}, removed essay phrases {word: count}, {removed
    entry: the rule that removed it})."""
    kept, given_names, name_count = split_person_names(src, freqs, tags, generated)
    idioms = {w for w, t in tags.items() if t == "i"}
    lexical = (cedict_words(src) | {w for words in src.thuocl.values() for w in words}
               | set(generated) | given_names)
    vocab = Vocabulary(kept, tags, idioms, lexical, src.cedict)
    # Generated numbers and dates are words by construction (一九九八年).
    phrases = {w: r for w in sorted(kept)
               if w not in generated and (r := phrase_reason(w, vocab, disabled))}
    removed = {w: src.essay[w] for w in phrases if w in src.essay}
    for word in phrases:
        del kept[word]
    return kept, removed, phrases


def share_out(kept: dict[str, int], removed: dict[str, int]) -> dict[str, int]:
    """Add each removed phrase's count to the words the route cuts it into."""
    router = Router(kept)
    out = dict(kept)
    for word in sorted(removed):
        for part in router.cut(word):
            if part in out:
                out[part] += removed[word]
    return out


def build(sources: Path, treebank: bool = True, disabled: frozenset[str] = frozenset(),
          removed_entries: dict[str, str] | None = None) -> list[Entry]:
    """The entries; `disabled` names phrase rules to leave out, and
    `removed_entries` receives {entry: rule} of the entries the rules removed."""
    src = read_sources(sources, treebank)
    freqs, generated = collect_candidates(src)
    tags = tag_candidates(src, freqs, generated)
    kept, removed, phrases = apply_standard(src, freqs, tags, generated, disabled)
    if removed_entries is not None:
        removed_entries.update(phrases)
    final = share_out(kept, removed)
    entries = [Entry(w, f, tags.get(w) or "n") for w, f in final.items()]
    for form, word in with_traditional_forms(sources, final).items():
        entries.append(Entry(form, traditional_freq(final[word]), tags.get(word) or "n"))
    return entries


def traditional_freq(freq: int) -> int:
    return max(1, round(freq * TRADITIONAL_SHARE))


def format_entry(entry: Entry) -> str:
    return f"{entry.word} {entry.freq} {entry.tag}"


def write_dict(entries: list[Entry], output: Path) -> None:
    entries = sorted(entries, key=lambda e: e.word.encode("utf-8"))
    text = "".join(format_entry(e) + "\n" for e in entries)
    output.parent.mkdir(parents=True, exist_ok=True)
    output.write_bytes(text.encode("utf-8"))


def missing_sources(sources: Path) -> str | None:
    """An error message if the source directory lacks a file the build needs."""
    for name in ("essay-zh-hans.txt", "cedict_ts.u8", "ud/zh_gsdsimp-ud-dev.conllu", "thuocl",
                 "opencc/STPhrases.txt", "opencc/STCharacters.txt", "opencc/TWVariants.txt",
                 "opencc/TWPhrases.txt"):
        if not (sources / name).exists():
            return f"{sources / name} not found; point --sources at the source data directory"
    return None


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sources", type=Path, default=DEFAULT_SOURCES,
                        help="directory of the source data (default: %(default)s)")
    parser.add_argument("--output", type=Path, default=DEFAULT_OUTPUT,
                        help="dictionary to write (default: %(default)s)")
    parser.add_argument("--no-treebank", action="store_true",
                        help="take no tags from the UD treebank (to measure the other sources)")
    parser.add_argument("--without-rule", action="append", default=[], metavar="RULE",
                        help="leave out a phrase rule, to measure its effect (repeatable)")
    parser.add_argument("--removed", type=Path, default=None, metavar="FILE",
                        help="also write the removed entries, ``word rule`` per line")
    args = parser.parse_args(argv)
    if error := missing_sources(args.sources):
        print(error, file=sys.stderr)
        return 2

    removed: dict[str, str] = {}
    entries = build(args.sources, not args.no_treebank, frozenset(args.without_rule), removed)
    if args.removed:
        args.removed.write_text("".join(f"{w} {r}\n" for w, r in sorted(removed.items())),
                                encoding="utf-8")
    write_dict(entries, args.output)
    total = sum(e.freq for e in entries)
    print(f"{args.output}: {len(entries)} entries, total frequency {total}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
