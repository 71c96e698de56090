// The small dictionaries the fuzz targets cut against: words that overlap,
// nest and hold pieces for the search cut, words with Latin letters, digits
// and signs, supplementary ideographs, a frequency of 0, and a variant whose
// frequencies reach 2^64 - 1 so that the total wraps.
#pragma once

namespace fuzz {

inline constexpr const char* kPlainDict =
    "中国 1000 ns\n"
    "中国人 500 n\n"
    "中国人民 80 nt\n"
    "人民 800 n\n"
    "中华人民共和国 300 ns\n"
    "共和国 400 n\n"
    "人民共和国 50 nt\n"
    "和国 3\n"
    "北京 600 ns\n"
    "清华大学 200 nt\n"
    "华大 10 j\n"
    "大学 900 n\n"
    "我们 700 r\n"
    "来到 300 v\n"
    "我 2000 r\n"
    "的 5000 uj\n"
    "了 3000 ul\n"
    "是 2000 v\n"
    "在 1500 p\n"
    "和 1200 c\n"
    "不 1000 d\n"
    "数据 0 n\n"
    "数据库 20 n\n"
    "分析 90 vn\n"
    "关键词 40 n\n"
    "提取 60 v\n"
    "C++ 20 nz\n"
    "U盘 40 n\n"
    "ab 5\n"
    "a1 3 x\n"
    "3.14 2 m\n"
    "the 9 eng\n"
    "𠀀𠀁 7 n\n"
    "𠀀 1\n";

inline constexpr const char* kExtremeDict =
    "中国 18446744073709551615 ns\n"
    "中国人 18446744073709551615 n\n"
    "人民 0 n\n"
    "中华人民共和国 1 ns\n"
    "共和国 0\n"
    "北京 9223372036854775808 ns\n"
    "大学 0 n\n"
    "我们 1 r\n"
    "的 18446744073709551615 uj\n"
    "C++ 0 nz\n"
    "𠀀𠀁 18446744073709551614 n\n";

}  // namespace fuzz
