// Exit statuses of the morvik command.
#pragma once

namespace morvik_cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;     // input or output failed
inline constexpr int kExitDictionary = 2;  // no dictionary, or it did not load
inline constexpr int kExitInputFile = 2;   // an input file cannot be opened
inline constexpr int kExitUsage = 64;      // bad command line (EX_USAGE)

}  // namespace morvik_cli
