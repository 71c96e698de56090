// The IDF table compiled into the library: the text of data/idf.txt, one
// "word idf" per line. The source defining it is generated at build time by
// engine/keywords/builtin_idf.cmake.
#pragma once

#include <string_view>

namespace morvik::keywords {

std::string_view builtin_idf_text();

}  // namespace morvik::keywords
