"""Closed word classes and productive patterns of Mandarin, written by hand.

These are small, finite lists of grammatical knowledge (pronouns,
prepositions, conjunctions, particles, measure words, numerals, locatives)
and the characters of productive word formation (suffixes, numerals). They
tag the function words and drive the rules of the segmentation standard in
dict_standard.py; none of them comes from an evaluation corpus.
"""

from __future__ import annotations


def _words(text: str) -> frozenset[str]:
    return frozenset(text.split())


PRONOUNS = _words("""
我 你 您 他 她 它 咱 俺 我们 你们 他们 她们 它们 咱们 您们 自己 自个儿 自身 本身 彼此
人家 大家 大伙 大伙儿 别人 他人 旁人 本人 诸位 各位 列位
这 那 哪 这儿 那儿 哪儿 这里 那里 哪里 这边 那边 这些 那些 哪些 这样 那样 这么 那么
怎么 怎样 怎么样 怎么着 这会儿 那会儿 这时 那时 此 其 之 彼 该 本 某 某些 每 各
什么 谁 啥 多少 几 何 如何 为何 何时 何处 何地 何人 何以 何等 哪个 哪样 为什么 干吗
这个 那个 这种 那种 哪种 这位 那位 这次 那次 这些年 此时 此后 此前 其中
其他 其它 其余 另 任何 一切 所有 有的 别的 有些 全体 诸 凡
""")

PREPOSITIONS = _words("""
在 从 自 自从 打 向 往 朝 朝着 向着 对 对于 关于 给 为 为了 为着 被 把 将 让 叫 比
跟 同 以 按 按照 依 依照 依据 根据 据 由 由于 通过 经过 随 随着 除 除了 除去 沿 沿着
于 当 趁 离 距 至 直到 替 凭 凭借 针对 本着 鉴于 基于 截至 截止 连 经 就 论 较 因
""")

CONJUNCTIONS = _words("""
和 与 及 以及 并 并且 而 而且 或 或者 或是 还是 但 但是 可是 然而 不过 只是 因为 所以
因此 因而 如果 假如 假若 倘若 要是 若 若是 虽然 虽 虽说 尽管 即使 即便 哪怕 纵然 不但
不仅 不只 而是 只要 只有 除非 无论 不论 不管 既 既然 于是 可见 否则 不然 要不 要不然
况且 何况 甚至 甚至于 乃至 以至 以至于 以致 以便 以免 免得 省得 从而 进而 总之 此外
另外 接着 同时 与其 宁可 宁愿 一旦 万一 且 及其 或许
""")

# Structural and aspect particles (PKU u) and sentence-final modal particles (y).
PARTICLES = _words("的 地 得 之 了 着 过 所 等 等等 似的 一般 般 一样 来说 来讲 而言 来着 罢了 而已")
MODAL_PARTICLES = _words("吗 呢 吧 啊 呀 哇 嘛 啦 哦 喽 咯 呗 哟 么 哪 呐 啰")
INTERJECTIONS = _words("哎 唉 嗯 喂 嘿 哼 呵 哈 嗨 哎呀 哎哟 啊呀 呜呼 嗬 喔 噢 咦")

MEASURE_WORDS = _words("""
个 次 种 位 名 件 条 张 本 只 块 项 份 批 座 台 辆 家 所 间 套 支 枝 根 颗 粒 片 层
双 对 副 群 堆 封 首 篇 部 场 届 期 轮 声 句 番 遍 趟 回 顿 阵 口 头 匹 艘 架 棵 株
朵 杯 瓶 碗 盒 包 袋 箱 斤 公斤 千克 克 吨 米 公里 千米 厘米 毫米 里 亩 公顷 元 角 毛
岁 倍 代 级 排 幅 幢 栋 扇 面 股 笔 门 道 枚 尊 类 节 段 步 串 滴 点儿 丝 桩
起 宗 例 户 员 手 拨 伙 帮 班 列 行 册 卷 集 章 页 天 年 夜 晚 周 秒 分钟 小时 刻
世纪 季 度 伏 千瓦 瓦 升 立方米 平方米 平方公里 英里 美元 港元 日元 欧元 人次 架次
""")

# Numerals: the digits, the units and the approximate quantifiers.
NUMERAL_DIGITS = "零〇一二三四五六七八九"
NUMERAL_CHARS = frozenset(NUMERAL_DIGITS + "十百千万亿两几半多数廿卅")
NUMERALS = _words("""
零 一 二 三 四 五 六 七 八 九 十 百 千 万 亿 两 几 半 俩 仨 多 数 若干 许多 好多 好些
诸多 无数 成千上万 上百 上千 上万 几十 几百 几千 几万 数十 数百 数千 数万 百万 千万
""")

# Locative words (PKU f).
LOCATIVES = _words("""
上 下 前 后 里 外 内 中 左 右 东 西 南 北 旁 间 以上 以下 以前 以后 以内 以外 以来 之前
之后 之间 之中 之内 之外 之上 之下 上面 下面 前面 后面 里面 外面 中间 旁边 上边 下边
前边 后边 里边 外边 左边 右边 东边 西边 南边 北边 东部 西部 南部 北部 中部 附近 周围
上方 下方 前方 后方 左右 前后 内外 上下 底下 跟前 当中 其间 时
""")

# Adverbs that are common enough to deserve a fixed tag (PKU d).
ADVERBS = _words("""
不 没 别 甭 很 太 最 更 更加 还 也 都 就 才 又 再 已 已经 曾 曾经 正 正在 在 将 要 便 却
只 仅 仅仅 总 总是 常 常常 经常 一直 非常 十分 特别 尤其 极 极其 越 越来越 比较 较
稍 稍微 略 挺 真 几乎 大约 约 共 一共 全 都 均 皆 亦 仍 仍然 依然 竟 竟然 居然 果然
究竟 到底 终于 毕竟 必 必须 必定 一定 肯定 也许 大概 恐怕 难道 岂 是否 未 未必 并非
不必 不用 不要 没有 立即 马上 立刻 顿时 忽然 突然 渐渐 逐渐 一起 一齐 一同 互相 相互
分别 各自 亲自 独自 偷偷 悄悄 差点 差不多 只好 只得 不得不 不断 不停 再次 又一次 首先
其次 然后 随后 最后 原来 本来 从来 向来 一向 历来 早已 早就 刚 刚刚
""")

# Modal verbs and copulas stay verbs (PKU v).
MODAL_VERBS = _words("是 能 会 可 可以 该 应 应该 应当 得 愿 愿意 敢 肯 想 要 需 需要 须 必须 配 值得 能够 可能")

# Every closed-class word with its tag. These are words by definition: the
# phrase rules never remove them, even those that look like a phrase (为了,
# 除了, 随着, 但是, 于是, 不必).
CLOSED_WORDS: dict[str, str] = {}
for _tag, _words_of_tag in (
    ("d", ADVERBS), ("v", MODAL_VERBS), ("f", LOCATIVES), ("m", NUMERALS),
    ("q", MEASURE_WORDS), ("e", INTERJECTIONS), ("y", MODAL_PARTICLES),
    ("u", PARTICLES), ("c", CONJUNCTIONS), ("p", PREPOSITIONS), ("r", PRONOUNS),
):
    for _w in _words_of_tag:
        CLOSED_WORDS[_w] = _tag  # later classes win: r over p over c over u ...
# Words in several lists, or whose commonest use is another class than the
# last list naming them gave.
CLOSED_WORDS.update({
    "在": "p", "将": "p", "就": "d", "经": "p", "连": "p", "要": "v", "可能": "v",
    "和": "c", "与": "p", "同": "p", "跟": "p", "等": "u", "得": "u",
    "一般": "ad", "一样": "a", "多": "m", "数": "m", "半": "m", "打": "v", "对": "p",
    "给": "p", "让": "v", "叫": "v", "比": "p", "以": "p", "由": "p", "把": "p",
    "为": "v", "于": "p", "从": "p", "向": "p", "往": "p", "离": "v",
    "至": "p", "当": "p", "随": "v", "除": "p", "论": "v", "较": "d", "代": "q",
    "面": "n", "道": "q", "行": "v", "手": "n", "班": "n", "起": "v", "头": "n",
    "口": "n", "门": "n", "天": "q", "年": "q", "周": "q", "世纪": "n", "季": "n",
    "度": "q", "只": "d", "本": "r", "该": "r", "间": "f", "上": "f", "下": "f",
    "里": "f", "外": "f", "内": "f", "中": "f", "后": "f", "前": "f", "左右": "m",
    "接着": "c", "同时": "t", "另外": "c", "此外": "c", "一旦": "d", "或许": "d",
    "一起": "d", "不要": "d", "没有": "v", "没": "d", "是否": "v", "须": "d",
    "员": "k", "期": "n", "节": "q", "部": "n", "家": "n", "台": "n", "点儿": "q",
    "所": "u", "之": "u", "些": "q", "一些": "m", "许多": "m", "好多": "m",
    "们": "k",  # the plural suffix
    # The passive marker mostly stands right before the verb (被 打, 被 认为),
    # with no object to make it a preposition: an auxiliary word.
    "被": "u",
    "最后": "t", "副": "h", "第": "m", "点": "q", "先": "d",
    "因为": "p",  # both in the standard; the treebank's odd sentences take it as one
})

# Bound suffixes that make nouns of the word before them (作者, 人性,
# 新型, 效率, 学界, 民族, 护士) and that the segmenter leaves as words of
# their own after a word it cannot join them to. Tagged k (suffix) unless
# the treebank knows them.
NOUN_SUFFIXES = frozenset("者员性式型率界业族士")

# Kinds of place and institution that follow a name (嘉陵 江, 少林 寺, 清华
# 园): the segmenter cuts them off a name it does not know, and on their own
# in cut text they are mostly that suffix. Tagged k unless the treebank
# knows them.
PLACE_SUFFIXES = frozenset("省县区乡镇村州岛湖河江城街港馆寺庙宫园峰湾洲岭")

# Pronouns that take the plural suffix 们 as one word.
PLURAL_PRONOUN_BASES = frozenset("我你您他她它咱人")

# Adverbs and negations that the standard separates from a following 是,
# and modal verbs that it separates from a preceding 不.
ADVERB_BEFORE_SHI = frozenset("就也不更而都正便即乃又才却硬亦仍均皆总算")
NEGATED_MODALS = frozenset(["能", "会", "该", "应", "愿", "敢", "肯", "可以", "可能", "应该",
                            "能够", "愿意", "是"])

# Locatives that a standard separates from a noun before them (历史 上).
LOCATIVE_SUFFIXES = frozenset("上中下内外前后里间底初末")

# Attributes that the standard writes as words of their own before a word of
# two or more characters (副 主席, 新 中国, 原 部长).
ATTRIBUTIVE_PREFIXES = frozenset("副新旧原前")

# Determiners that make one word with a following measure word or
# one-character noun (这次, 各项, 本法, 该院).
DETERMINERS = frozenset("这那哪每各本该此某")

# Suffixes of rank, office and administrative unit that make a word even with
# a one-character noun before them (村级, 省局; 村官 is not one: 官 is no suffix).
SHORT_BASE_SUFFIXES = frozenset("级职队局厂县市省区乡镇村院站税费法案款")
