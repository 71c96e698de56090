// The compiled dictionary format: a segmenter's records, trie, log-
// frequencies, total and longest word length, laid out so that a mapped
// file is used in place. Little-endian, the same bytes on every platform.
//
//   header (152 bytes):
//     bytes 0-7    magic FF 'M' 'V' 'K' 'D' 'I' 'C' 'T' (FF never occurs in
//                  UTF-8, so no text dictionary starts like this)
//     u32 version, u32 header size,
//     u64 file size, u64 record count, u64 total, u64 longest word length,
//     u64 checksum of the whole file (see checksum()),
//     six sections as (u64 offset, u64 size), in this order:
//       source   UTF-8 text: what the file was made from
//       entries  per record: u64 offset into text, u32 word length,
//                u32 tag length
//       freqs    per record: u64 frequency
//       logs     per record: f64 ln(frequency)
//       text     the words and tags
//       trie     the trie's image (word -> record index)
//   Every section starts at a multiple of 8 bytes; gaps are zero. The
//   records' words and tags take at most kSharedTextFactor times the text
//   section: records may share text, but a file cannot make loading its
//   entries as lines take more than a few times its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/trie/double_array_trie.hpp"
#include "engine/dictionary/record_store.hpp"

namespace morvik::compiled {

inline constexpr std::uint32_t kFormatVersion = 2;
// The trie's image is part of the format: a new image layout is a new
// format version, so that old files are refused with "recompile".
static_assert(DoubleArrayTrie::kImageVersion == 2, "raise kFormatVersion with the trie image version");
inline constexpr std::size_t kMagicSize = 8;
inline constexpr char kMagic[kMagicSize + 1] = "\xFFMVKDICT";
inline constexpr std::size_t kHeaderSize = 152;
inline constexpr std::size_t kChecksumAt = 48;
inline constexpr std::uint64_t kSharedTextFactor = 4;

// The checksum of a file's bytes, its checksum field taken as zero. The
// bytes are read as 8-byte little-endian words w[j], the last one padded
// with zero bytes; word j goes to lane j mod 4, and each lane, from 0, takes
// its words in order as h = rotl64((h ^ w) * 0x9E3779B97F4A7C15, 31). The
// result is the file's size taken the same way by lanes 0 to 3:
// r = size, then r = rotl64((r ^ lane) * 0x9E3779B97F4A7C15, 31) for each.
// Each step is a bijection of h, so any one changed word changes the result.
std::uint64_t checksum(std::span<const std::byte> file);

// Whether the checksum in the header of `file`, a file that read() accepts,
// is that of its bytes; else says so in `error`. Reads every byte.
bool has_its_checksum(std::span<const std::byte> file, std::string& error);

// Whether `head` (the first bytes of a file) starts a compiled dictionary.
inline bool has_magic(std::string_view head) {
    return head.size() >= kMagicSize && head.substr(0, kMagicSize) == std::string_view(kMagic, kMagicSize);
}

// The format version of a compiled file from its first 12 bytes, or nothing
// when they do not start one.
inline std::optional<std::uint32_t> version_of(std::string_view head) {
    if (!has_magic(head) || head.size() < kMagicSize + 4) return std::nullopt;
    const auto* b = reinterpret_cast<const unsigned char*>(head.data() + kMagicSize);
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

// The parts of a compiled file, viewed in place.
struct Contents {
    std::uint32_t version = 0;
    std::string_view made_from;
    std::uint64_t total = 0;
    std::uint64_t longest_word_len = 0;
    std::span<const char> text;
    std::span<const RecordStore::Entry> entries;
    std::span<const std::uint64_t> freqs;
    std::span<const double> log_freqs;
    std::span<const std::byte> trie_image;
};

// Checks the header and everything the segmenter relies on for staying in
// range: section bounds and sizes, every record within the text and with a
// word, every tag valid UTF-8, the records' bytes within their bound. Not
// the checksum, which would read every byte of a file that is mapped to be
// used in place. The trie image is checked by the trie and
// its values by the caller. `file` must start at an 8-byte boundary. On
// failure `error` says what is wrong.
std::optional<Contents> read(std::span<const std::byte> file, std::string& error);

// Only the version and the source, for a file whose other contents may be
// of another version.
struct Summary {
    std::uint32_t version;
    std::string made_from;  // empty when the version is not this one
    std::uint64_t records;
};
std::optional<Summary> summarise(std::span<const std::byte> file, std::string& error);

struct Parts {
    const RecordStore& records;
    std::span<const double> log_freqs;
    const DoubleArrayTrie& trie;
    std::uint64_t total;
    std::uint64_t longest_word_len;
    std::string_view made_from;
};
// The file's bytes.
std::string write(const Parts& parts);

}  // namespace morvik::compiled
