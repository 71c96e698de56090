"""Tests of the scripts in tools/ that derive the model data: the gloss tag
rules, the traditional forms of a word, and the calibration of the emission
tables to their fixed rows. Each runs on small hand-made inputs."""

from __future__ import annotations

import re
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tools"))

import build_dict  # noqa: E402
import build_hmm_model  # noqa: E402
import dict_standard  # noqa: E402
import dict_traditional  # noqa: E402
from collections import Counter  # noqa: E402
from dict_sources import CedictSense, UdToken  # noqa: E402
from dict_tags import assign_tag, cedict_tag, ud_majority, ud_tag  # noqa: E402


def sense(pinyin: str, *glosses: str) -> CedictSense:
    return CedictSense(pinyin, glosses)


class GlossTags(unittest.TestCase):
    CASES = [
        # word, senses, tag
        ("表示", [sense("biao3 shi4", "(of sb) to express; to state; to show",
                        "expression; manifestation")], "vn"),
        ("进行", [sense("jin4 xing2", "(of a process etc) to proceed; to be in progress")], "v"),
        ("无法", [sense("wu2 fa3", "unable to; incapable of")], "v"),
        ("确定", [sense("que4 ding4", "definite", "certain", "to fix (on sth)")], "a"),
        ("严格", [sense("yan2 ge2", "strict; stringent; tight; rigorous")], "a"),
        ("陆续", [sense("lu4 xu4", "in turn", "successively", "one after the other")], "d"),
        ("神学", [sense("shen2 xue2", "theological", "theology")], "n"),
        ("攻势", [sense("gong1 shi4", "(military) offensive")], "n"),
        ("临床", [sense("lin2 chuang2", "clinical", "clinic")], "n"),
        ("通常", [sense("tong1 chang2", "regular; usual; normal", "usually; normally")], "ad"),
        ("困惑", [sense("kun4 huo4", "bewildered; perplexed")], "a"),
        # A dated sense does not decide; the next one in use does.
        ("云", [sense("yun2", "(classical) to say"), sense("yun2", "cloud", "CL:朵[duo3]")], "n"),
        ("号", [sense("hao4", "(bound form) bugle; trumpet"), sense("hao4", "ordinal number")], "n"),
        ("听", [sense("yin3", "smile (archaic)"), sense("ting1", "to listen to; to hear")], "v"),
        ("抉择", [sense("jue2 ze2", "to choose (literary)")], "v"),
        ("蝶", [sense("die2", "(bound form) butterfly")], "n"),
        ("强", [sense("jiang4", "stubborn", "unyielding"), sense("qiang2", "strong")], "a"),
        ("先", [sense("xian1", "beforehand; first; earlier", "at first; originally")], "d"),
        ("还有", [sense("hai2 you3", "there still remain(s); there is (or are) still")], "v"),
        ("交通", [sense("jiao1 tong1", "to be connected", "traffic", "transportation")], "vn"),
        ("国际", [sense("guo2 ji4", "international")], "b"),
        ("官员", [sense("guan1 yuan2", "official (in an organization or government)")], "n"),
        # Adjectives joined by "and", or negated by a prefix; but a pair
        # that holds a noun is no adjective head.
        ("善良", [sense("shan4 liang2", "good and honest", "kindhearted")], "a"),
        ("不足", [sense("bu4 zu2", "insufficient", "lacking", "deficiency")], "a"),
        ("男女", [sense("nan2 nu:3", "male and female")], "n"),
        ("利弊", [sense("li4 bi4", "pros and cons")], "n"),
        # A colour word names the colour; other adjectives ending in 色 do not.
        ("白色", [sense("bai2 se4", "white", "fig. reactionary")], "n"),
        ("出色", [sense("chu1 se4", "remarkable", "outstanding")], "a"),
        ("至少", [sense("zhi4 shao3", "at least", "(to say the) least")], "d"),
        ("迄今", [sense("qi4 jin1", "so far", "to date", "until now")], "d"),
        ("独特", [sense("du2 te4", "unique; distinctive")], "a"),
        ("总额", [sense("zong3 e2", "total (amount or value)", "aggregate")], "n"),
        ("荣获", [sense("rong2 huo4", "be honored with")], "v"),
        ("无", [sense("wu2", "not to have", "no", "none", "to lack")], "v"),
        ("代表", [sense("dai4 biao3", "representative", "delegate", "CL:位[wei4]", "to represent")],
         "vn"),
        ("例如", [sense("li4 ru2", "for example; for instance; such as")], "v"),
        # English nouns that end like adjectives, Chinese nouns by their last
        # character.
        ("动机", [sense("dong4 ji1", "motor", "locomotive")], "n"),
        ("侦探", [sense("zhen1 tan4", "detective")], "n"),
        ("添加剂", [sense("tian1 jia1 ji4", "additive")], "n"),
        ("敏感", [sense("min3 gan3", "sensitive; susceptible")], "a"),
        # A gloss that names one thing with "the" is a proper noun.
        ("北极", [sense("bei3 ji2", "the North Pole", "the Arctic")], "nz"),
        ("北半球", [sense("bei3 ban4 qiu2", "the Northern Hemisphere")], "nz"),
    ]

    def test_common_senses(self):
        for word, senses, tag in self.CASES:
            with self.subTest(word=word):
                self.assertEqual(cedict_tag(word, senses, {}), tag)

    def test_a_reference_takes_the_tag_of_the_word_it_names(self):
        cedict = {"广州市": [sense("Guang3 zhou1 Shi4", "Guangzhou, subprovincial city")]}
        see = [sense("Guang3 zhou1", "see 廣州市|广州市[Guang3 zhou1 Shi4]")]
        self.assertEqual(cedict_tag("广州", see, cedict), "ns")
        self.assertIsNone(cedict_tag("广州", see, {}))
        # A sense of several references takes the first.
        cedict["资阳市"] = [sense("Zi1 yang2 Shi4", "Ziyang, prefecture-level city in Sichuan")]
        both = [sense("Zi1 yang2", "see 資陽市|资阳市[Zi1 yang2 Shi4]", "see 資陽區|资阳区[Zi1 yang2 Qu1]")]
        self.assertEqual(cedict_tag("资阳", both, cedict), "ns")
        # A reference to itself or to a word CC-CEDICT lacks gives nothing.
        self.assertIsNone(cedict_tag("广州", [sense("Guang3 zhou1", "see 广州[Guang3 zhou1]")],
                                     {"广州": see}))


class TreebankTags(unittest.TestCase):
    def test_suffixes_and_prefixes_keep_their_own_tags(self):
        cases = [
            # form, UPOS, XPOS, tag
            ("者", "PART", "SFN", "k"),
            ("副", "PART", "PFA", "h"),
            ("中", "ADP", "IN", "f"),
            ("因为", "ADP", "IN", "c"),
            ("，", "PUNCT", "PU", None),
        ]
        for form, upos, xpos, tag in cases:
            with self.subTest(form=form):
                self.assertEqual(ud_tag(UdToken(form, upos, xpos)), tag)

    def test_the_majority_or_the_tag_of_two_uses(self):
        cases = [
            # votes, tag
            ({"n": 22, "k": 18}, "k"),      # 人: a noun, and a suffix in 中国 人
            ({"k": 9, "n": 4}, "k"),
            ({"n": 5, "v": 4}, "vn"),
            ({"a": 7, "d": 3}, "ad"),       # 主要
            ({"a": 3, "v": 2}, "a"),        # an adjective as a predicate is VV there
            ({"n": 2, "a": 2}, "an"),       # 自然
            ({"n": 6, "v": 1}, "n"),        # a rare second use does not count
            ({"n": 1, "k": 1, "q": 4}, "q"),
            ({"p": 3, "v": 3}, "p"),        # a tie goes to the first tag
        ]
        for votes, tag in cases:
            with self.subTest(votes=votes):
                self.assertEqual(ud_majority(Counter(votes)), tag)


class TagSources(unittest.TestCase):
    CEDICT = {
        "注册": [sense("zhu4 ce4", "to register; to enroll")],
        "离开": [sense("li2 kai1", "to depart; to leave")],
        "型": [sense("xing2", "mold", "type; model")],
    }

    def tag(self, word: str, thuocl: list[str] = (), ud: dict | None = None) -> str:
        return assign_tag(word, None, ud or {}, list(thuocl), self.CEDICT)

    def test_the_treebank_makes_a_suffix_of_a_measure_word_but_not_of_a_modal(self):
        suffix_votes = Counter({"k": 5, "q": 2})
        self.assertEqual(self.tag("场", ud={"场": suffix_votes}), "k")
        self.assertEqual(self.tag("场"), "q")
        self.assertEqual(self.tag("会", ud={"会": suffix_votes}), "v")
        self.assertEqual(self.tag("台", ud={"台": Counter({"k": 1, "nz": 1})}), "n")

    def test_a_proper_noun_of_one_character_is_a_surname_if_that_comes_first(self):
        cedict = {"陈": [CedictSense("Chen2", ("surname Chen", "Chen, a Zhou dynasty state")),
                        CedictSense("chen2", ("to lay out", "old"))],
                  "明": [CedictSense("Ming2", ("Ming Dynasty (1368-1644)", "surname Ming")),
                        CedictSense("ming2", ("bright", "clear"))]}
        proper = {"陈": Counter({"nz": 3}), "明": Counter({"nz": 3})}
        self.assertEqual(assign_tag("陈", None, proper, [], cedict), "nr")
        self.assertEqual(assign_tag("明", None, proper, [], cedict), "nz")

    def test_an_adjective_of_kind_is_b(self):
        cedict = {"重型": [sense("zhong4 xing2", "heavy", "heavy duty", "large caliber")],
                  "重要": [sense("zhong4 yao4", "important; significant; major")]}
        self.assertEqual(assign_tag("重型", None, {}, [], cedict), "b")
        self.assertEqual(assign_tag("重要", None, {}, [], cedict), "a")

    def test_a_verb_in_a_domain_term_list_is_also_a_noun(self):
        self.assertEqual(self.tag("注册", ["caijing"]), "vn")
        self.assertEqual(self.tag("离开"), "v")
        # A list of places or persons is no list of terms.
        self.assertEqual(self.tag("离开", ["diming"]), "v")

    def test_a_bound_suffix_is_k_unless_the_treebank_says_otherwise(self):
        self.assertEqual(self.tag("型"), "k")
        self.assertEqual(self.tag("型", ud={"型": Counter({"n": 3})}), "n")
        self.assertEqual(self.tag("寺"), "k")


class PersonNames(unittest.TestCase):
    def sources(self, treebank: list) -> build_dict.Sources:
        cedict = {
            "陈": [sense("Chen2", "surname Chen"), sense("chen2", "to lay out; to exhibit")],
            "陈独秀": [sense("Chen2 Du2 xiu4", "Chen Duxiu (1879-1942), founder of the CCP")],
            "独秀": [sense("du2 xiu4", "to stand out")],
        }
        return build_dict.Sources({}, {}, cedict, treebank)

    def test_a_surname_that_names_make_frequent_is_nr_unless_the_treebank_knows_it(self):
        for own, tag in ((1000, "nr"), (100000, "v")):
            with self.subTest(own=own):
                freqs = {"陈": own, "陈独秀": 500, "独秀": 50}
                tags = {"陈": "v", "陈独秀": "nr", "独秀": "v"}
                kept, _, cut = build_dict.split_person_names(self.sources([]), freqs, tags, {})
                self.assertEqual((cut, kept["陈"], tags["陈"]), (1, own + 500, tag))
        tags = {"陈": "v", "陈独秀": "nr", "独秀": "v"}
        seen = [[UdToken("陈", "VERB", "VV")]]
        build_dict.split_person_names(self.sources(seen), {"陈": 1000, "陈独秀": 500}, tags, {})
        self.assertEqual(tags["陈"], "v")


def write(path: Path, text: str) -> None:
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text, encoding="utf-8")


class TraditionalForms(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        root = Path(cls.tmp.name)
        header = "# a comment line\n"
        write(root / "opencc" / "STCharacters.txt", header + "干\t幹 乾 干\n发\t發 髮\n"
              "里\t裏 里\n后\t後 后\n头\t頭\n国\t國\n台\t臺 檯 颱 台\n湾\t灣\n视\t視\n"
              "为\t爲\n积\t積\n电\t電\n软\t軟\n当\t當 噹\n面\t面 麵\n灶\t竈\n")
        write(root / "opencc" / "STPhrases.txt", header + "头发\t頭髮\n")
        write(root / "opencc" / "TWVariants.txt", header + "裏\t裡\n爲\t為\n竈\t灶\n")
        # Two respellings of a word (臺 → 台) and two other words.
        write(root / "opencc" / "TWPhrases.txt", header + "臺積電\t台積電\n軟件\t軟體\n"
              "丁當\t叮噹\n")
        write(root / "cedict_ts.u8", "# CC-CEDICT\n"
              "乾 干 [gan1] /dry/\n"
              "幹 干 [gan4] /to do/\n"
              "乹 干 [gan1] /old variant of 乾|干[gan1]/\n"
              "國家 国家 [guo2 jia1] /country/\n"
              "臺灣 台湾 [Tai2 wan1] /Taiwan/\n"
              "台灣 台湾 [Tai2 wan1] /variant of 臺灣|台湾[Tai2 wan1]/\n"
              "熒光 荧光 [ying2 guang1] /fluorescence/\n"
              "螢光 萤光 [ying2 guang1] /Taiwan variant of 熒光|荧光[ying2 guang1]/\n"
              "麵 面 [mian4] /noodles/\n"
              "麪 面 [mian4] /variant of 麵|面[mian4]/\n"
              "國傢 国家 [guo2 jia1] /old variant of 國家|国家[guo2 jia1]/\n"
              "電臺 电台 [dian4 tai2] /radio station/\n"
              "電檯 电台 [dian4 tai2] /variant of 櫃檯|柜台[gui4 tai2]/\n")
        cls.forms = dict_traditional.TraditionalForms(root)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_forms_of_a_word(self):
        cases = [
            ("干", ["乾", "幹"]),  # CC-CEDICT's headwords, not its variant-only 乹
            ("头发", ["頭髮"]),  # the phrase table, not 頭發 character by character
            ("里", ["裏", "裡"]),  # the usual form and its Taiwan variant
            ("国家", ["國家"]),  # CC-CEDICT and the tables agree: one form
            ("中", []),  # no other form
            # A plain variant naming a form of the same word, and the form
            # respelled as TWPhrases respells 臺積電.
            ("台湾", ["臺灣", "台灣"]),
            ("台视", ["臺視", "台視"]),  # the respelling alone: no CC-CEDICT line
            ("为台", ["爲臺", "為臺", "為台"]),  # respelled after the Taiwan variant
            ("灶台", ["竈臺", "灶臺"]),  # the respelling gives the word itself
            ("萤光", ["螢光"]),  # a Taiwan variant of another simplified word
            ("面", ["麵"]),  # not 麪: a one-character variant
            ("电台", ["電臺", "電台"]),  # not 電檯: its variant names another word
        ]
        for word, forms in cases:
            with self.subTest(word=word):
                self.assertEqual(self.forms.of(word), forms)

    def test_only_tables_entries_that_keep_the_word_give_respellings(self):
        self.assertEqual(self.forms.converter.respelled, {"臺": "台"})

    def test_traditional_spellings_in_the_word_lists_are_no_words_of_their_own(self):
        # The essay list holds 為 and 台灣 beside 为 and 台湾; CC-CEDICT has 乾
        # as a simplified headword of its own.
        lexicon = {"为", "為", "台湾", "台灣", "干", "乾", "国家"}
        self.assertEqual(dict_traditional.own_words(lexicon, {"干", "乾", "国家"}, self.forms),
                         {"为", "台湾", "干", "乾", "国家"})

    def test_own_words_keep_their_entries_and_shared_forms_go_to_the_frequent_word(self):
        taken = dict_traditional.traditional_sources(
            {"干": 10, "里": 50, "后": 40, "發": 1, "发": 30}, self.forms, own_words={"乾"})
        self.assertEqual(taken, {"幹": "干", "裏": "里", "裡": "里", "後": "后"})


class EmissionCalibration(unittest.TestCase):
    def counts(self) -> dict[str, dict[str, float]]:
        # Every fixed character in every state, and one more character whose
        # derived B value would rise above the table's largest one.
        counts = {s: {ch: 10.0 for ch in build_hmm_model.FIXED_ROWS} for s in build_hmm_model.STATES}
        counts["B"]["大"] = 500.0
        counts["S"]["人"] = 1.0
        return counts

    def test_fixed_rows_are_exact_and_keep_the_largest_values(self):
        counts = self.counts()
        calibration = build_hmm_model.calibrate(counts)
        probs = build_hmm_model.apply(build_hmm_model.log_probs(counts, calibration.alpha),
                                      calibration)
        for ch, row in build_hmm_model.FIXED_ROWS.items():
            self.assertEqual(tuple(probs[s][ch] for s in build_hmm_model.STATES), row)
        self.assertEqual(build_hmm_model.check_maxima(probs), [])
        self.assertLess(probs["B"]["大"], build_hmm_model.TABLE_MAXIMA["B"])
        self.assertEqual(max(probs["B"].values()), probs["B"]["一"])

    def test_the_offset_is_the_mean_difference_when_nothing_caps_it(self):
        counts = self.counts()
        probs = build_hmm_model.log_probs(counts, 0.5)
        offsets, _ = build_hmm_model.calibrate_offsets(probs)
        i = build_hmm_model.STATES.index("S")
        diffs = [row[i] - probs["S"][ch] for ch, row in build_hmm_model.FIXED_ROWS.items()]
        self.assertAlmostEqual(offsets["S"], sum(diffs) / len(diffs))

    def test_a_cell_above_the_largest_value_is_reported(self):
        probs = {s: dict(zip(build_hmm_model.FIXED_ROWS, (-5.0,) * 5)) for s in build_hmm_model.STATES}
        probs["E"]["村"] = -1.0
        self.assertTrue(any(p.startswith("E: 村") for p in build_hmm_model.check_maxima(probs)))


class PhraseRules(unittest.TestCase):
    def vocabulary(self) -> dict_standard.Vocabulary:
        freqs = {"就": 1000, "就是": 300, "都": 1000, "都是": 150, "是": 5000}
        tags = {"就": "d", "都": "d", "就是": "d", "都是": "d", "是": "v"}
        return dict_standard.Vocabulary(freqs, tags, set(), set(freqs), {})

    def test_an_adverb_and_shi_stays_a_word_only_when_lexicalised(self):
        vocab = self.vocabulary()
        self.assertIsNone(dict_standard.phrase_reason("就是", vocab))
        self.assertEqual(dict_standard.phrase_reason("都是", vocab), "adverb+shi")
        # Leaving out the exception, or the rule, is what the measurements do.
        self.assertEqual(dict_standard.phrase_reason("就是", vocab, frozenset({"keep-lexical-shi"})),
                         "adverb+shi")
        self.assertIsNone(dict_standard.phrase_reason("都是", vocab, frozenset({"adverb+shi"})))


class RegenerationCommand(unittest.TestCase):
    ROOT = Path(__file__).resolve().parent.parent

    def test_it_runs_every_script_whose_output_the_tests_check(self):
        checked = set(re.findall(r"tools/(\w+\.py) --check", (self.ROOT / "tests/CMakeLists.txt").read_text()))
        readme = (self.ROOT / "data/README.md").read_text()
        section = readme[readme.index("## Regenerating"):]
        command = section[section.index("```sh"):].split("```")[1]
        run = set(re.findall(r"python3 tools/(\w+\.py)", command))
        self.assertTrue(checked, "no checked script found in tests/CMakeLists.txt")
        self.assertEqual(checked - run, set(), "checked by the tests, left out of data/README's command")


if __name__ == "__main__":
    unittest.main()
