// Writing and checking compiled dictionaries.
#include "engine/dictionary/compiled_dict.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "engine/text/utf8.hpp"

namespace morvik::compiled {
namespace {

enum Section { kSource, kEntries, kFreqs, kLogs, kText, kTrie, kSectionCount };
const char* const kSectionNames[kSectionCount] = {"source", "entries", "frequencies", "logarithms", "text",
                                                  "trie"};

constexpr std::size_t kVersionAt = 8, kHeaderSizeAt = 12, kFileSizeAt = 16, kRecordsAt = 24, kTotalAt = 32,
                      kLongestAt = 40, kSectionsAt = 56;
static_assert(kChecksumAt == 48 && kChecksumAt % 8 == 0);
static_assert(kSectionsAt + kSectionCount * 16 == kHeaderSize);

template <class T>
T load(std::span<const std::byte> file, std::size_t at) {
    T v;
    std::memcpy(&v, file.data() + at, sizeof v);
    return v;
}

template <class T>
void store(std::string& out, std::size_t at, T v) {
    std::memcpy(out.data() + at, &v, sizeof v);
}

void pad_to_8(std::string& out) { out.resize((out.size() + 7) & ~std::size_t{7}, '\0'); }

std::string named(std::size_t section) { return std::string("the ") + kSectionNames[section] + " section"; }

// What is wrong with record `i`, if anything: its word and tag must lie
// within the text, its word must not be empty, and its tag must be UTF-8
// (tags reach callers as they are).
std::optional<std::string> record_fault(std::size_t i, const RecordStore::Entry& mapped, std::span<const char> text) {
    // The file may change while it is read: what is checked is what is read.
    const RecordStore::Entry e = RecordStore::read_once(mapped);
    if (e.offset > text.size() || std::uint64_t{e.word_len} + e.tag_len > text.size() - e.offset) {
        return "record " + std::to_string(i) + " lies outside the text section";
    }
    if (e.word_len == 0) return "record " + std::to_string(i) + " has an empty word";
    if (e.tag_len != 0 && !utf8::validate(std::string_view(text.data() + e.offset + e.word_len, e.tag_len)).ok) {
        return "the tag of record " + std::to_string(i) + " is not UTF-8";
    }
    return std::nullopt;
}

// Whether the records are faultless, for the layout this library writes,
// in one pass without a branch per record: records one after the other in
// the text from its start, tags (if any) of at most 8 ASCII bytes. Each
// record's last 8 bytes are read and those of its tag kept by a mask. False
// means only that the records must be gone through one by one.
bool all_records_fit(std::span<const RecordStore::Entry> entries, std::span<const char> text) {
    const std::uint64_t text_size = text.size();
    // Fewer than 2^30 records of under 2^33 bytes each: the running end
    // cannot wrap.
    if (text_size < 8 || entries.empty() || entries.size() >= (std::size_t{1} << 30)) return false;
    // The records that may end within the first 8 bytes, whose last 8 bytes
    // are not all theirs.
    for (std::size_t i = 0; i < entries.size() && i < 8; ++i) {
        if (record_fault(i, entries[i], text)) return false;
    }
    static constexpr std::uint64_t kTagBytes[16] = {
        0,
        0xFF00000000000000u,
        0xFFFF000000000000u,
        0xFFFFFF0000000000u,
        0xFFFFFFFF00000000u,
        0xFFFFFFFFFF000000u,
        0xFFFFFFFFFFFF0000u,
        0xFFFFFFFFFFFFFF00u,
        0xFFFFFFFFFFFFFFFFu,
        // Longer tags fail the length test; these only keep the reads in
        // the table.
        0, 0, 0, 0, 0, 0, 0,
    };
    std::uint64_t end = 0, misplaced = 0, high_bits = 0;
    std::uint32_t shortest_word = UINT32_MAX, longest_tag = 0;
    for (const RecordStore::Entry& e : entries) {
        misplaced |= e.offset ^ end;
        end += std::uint64_t{e.word_len} + e.tag_len;
        shortest_word = std::min(shortest_word, e.word_len);
        longest_tag = std::max(longest_tag, e.tag_len);
        // Within the text whatever the entries say; a record ending within
        // the first 8 bytes was checked above, and its read is not its own.
        const std::uint64_t last8 = std::min(std::max(end, std::uint64_t{8}), text_size) - 8;
        std::uint64_t bytes;
        std::memcpy(&bytes, text.data() + last8, sizeof bytes);
        high_bits |= bytes & kTagBytes[e.tag_len & 15 & (0u - (end >= 8))];
    }
    return misplaced == 0 && end <= text_size && shortest_word != 0 && longest_tag <= 8 &&
           (high_bits & 0x8080808080808080u) == 0;
}

}  // namespace

std::string write(const Parts& p) {
    static_assert(std::endian::native == std::endian::little, "compiled dictionaries are written little-endian");
    std::string out(kHeaderSize, '\0');
    std::memcpy(out.data(), kMagic, kMagicSize);
    store<std::uint32_t>(out, kVersionAt, kFormatVersion);
    store<std::uint32_t>(out, kHeaderSizeAt, static_cast<std::uint32_t>(kHeaderSize));
    store<std::uint64_t>(out, kRecordsAt, p.records.size());
    store<std::uint64_t>(out, kTotalAt, p.total);
    store<std::uint64_t>(out, kLongestAt, p.longest_word_len);
    auto section = [&](Section s, const void* data, std::size_t size) {
        pad_to_8(out);
        store<std::uint64_t>(out, kSectionsAt + 16 * s, out.size());
        store<std::uint64_t>(out, kSectionsAt + 16 * s + 8, size);
        out.append(static_cast<const char*>(data), size);
    };
    section(kSource, p.made_from.data(), p.made_from.size());
    section(kEntries, p.records.entries().data(), p.records.entries().size_bytes());
    section(kFreqs, p.records.freqs().data(), p.records.freqs().size_bytes());
    section(kLogs, p.log_freqs.data(), p.log_freqs.size_bytes());
    section(kText, p.records.bytes().data(), p.records.bytes().size());
    std::string image;
    p.trie.append_image(image);
    section(kTrie, image.data(), image.size());
    pad_to_8(out);
    store<std::uint64_t>(out, kFileSizeAt, out.size());
    store<std::uint64_t>(out, kChecksumAt, checksum(std::as_bytes(std::span(out.data(), out.size()))));
    return out;
}

namespace {

constexpr std::uint64_t kChecksumMultiplier = 0x9E3779B97F4A7C15u;

inline std::uint64_t checksum_step(std::uint64_t h, std::uint64_t w) {
    return std::rotl((h ^ w) * kChecksumMultiplier, 31);
}

}  // namespace

std::uint64_t checksum(std::span<const std::byte> file) {
    const std::byte* p = file.data();
    const std::size_t words = file.size() / 8;
    std::uint64_t h[4] = {0, 0, 0, 0};
    auto word = [&](std::size_t j) {
        std::uint64_t w;
        std::memcpy(&w, p + 8 * j, 8);
        return j == kChecksumAt / 8 ? 0 : w;
    };
    // The header's words, holding the checksum, one by one up to a multiple
    // of four; then four lanes side by side.
    constexpr std::size_t kPastChecksum = (kChecksumAt / 8 + 4) & ~std::size_t{3};
    std::size_t j = 0;
    for (; j < words && j < kPastChecksum; ++j) h[j % 4] = checksum_step(h[j % 4], word(j));
    for (; j + 4 <= words; j += 4) {
        std::uint64_t w[4];
        std::memcpy(w, p + 8 * j, sizeof w);
        h[0] = checksum_step(h[0], w[0]);
        h[1] = checksum_step(h[1], w[1]);
        h[2] = checksum_step(h[2], w[2]);
        h[3] = checksum_step(h[3], w[3]);
    }
    for (; j < words; ++j) h[j % 4] = checksum_step(h[j % 4], word(j));
    if (const std::size_t tail = file.size() % 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, p + 8 * words, tail);
        h[words % 4] = checksum_step(h[words % 4], w);
    }
    std::uint64_t r = file.size();
    for (const std::uint64_t lane : h) r = checksum_step(r, lane);
    return r;
}

bool has_its_checksum(std::span<const std::byte> file, std::string& error) {
    const std::uint64_t stored = load<std::uint64_t>(file, kChecksumAt);
    const std::uint64_t actual = checksum(file);
    if (stored == actual) return true;
    char text[80];
    std::snprintf(text, sizeof text, "the checksum is %016llx where the bytes give %016llx",
                  static_cast<unsigned long long>(stored), static_cast<unsigned long long>(actual));
    error = std::string(text) + ": the file is damaged";
    return false;
}

namespace {

// Whether the file starts as a compiled dictionary does, far enough to hold
// its format version; else says why not.
bool has_versioned_start(std::span<const std::byte> file, std::string& error) {
    if (file.size() < kMagicSize || !has_magic({reinterpret_cast<const char*>(file.data()), kMagicSize})) {
        error = "not a compiled dictionary (no magic bytes at its start)";
        return false;
    }
    if (file.size() < kHeaderSizeAt) {
        error = "the file ends inside the header (" + std::to_string(file.size()) + " of " +
                std::to_string(kHeaderSize) + " bytes)";
        return false;
    }
    return true;
}

}  // namespace

std::optional<Summary> summarise(std::span<const std::byte> file, std::string& error) {
    if (!has_versioned_start(file, error)) return std::nullopt;
    Summary s{load<std::uint32_t>(file, kVersionAt), {}, 0};
    if (s.version != kFormatVersion) return s;
    std::string read_error;
    if (const auto contents = read(file, read_error)) {
        s.made_from = std::string(contents->made_from);
        s.records = contents->entries.size();
        return s;
    }
    error = read_error;
    return std::nullopt;
}

std::optional<Contents> read(std::span<const std::byte> file, std::string& error) {
    if constexpr (std::endian::native != std::endian::little) {
        error = "compiled dictionaries can only be read on little-endian machines";
        return std::nullopt;
    }
    if (!has_versioned_start(file, error)) return std::nullopt;
    Contents c;
    c.version = load<std::uint32_t>(file, kVersionAt);
    if (c.version != kFormatVersion) {
        error = "compiled dictionary of format version " + std::to_string(c.version) +
                ", this library reads version " + std::to_string(kFormatVersion) +
                ": recompile it from its text with morvik compile";
        return std::nullopt;
    }
    if (file.size() < kHeaderSize) {
        error = "the file ends inside the header (" + std::to_string(file.size()) + " of " +
                std::to_string(kHeaderSize) + " bytes)";
        return std::nullopt;
    }
    if (load<std::uint32_t>(file, kHeaderSizeAt) != kHeaderSize) {
        error = "the header size is " + std::to_string(load<std::uint32_t>(file, kHeaderSizeAt)) + ", not " +
                std::to_string(kHeaderSize);
        return std::nullopt;
    }
    const std::uint64_t file_size = load<std::uint64_t>(file, kFileSizeAt);
    if (file_size != file.size()) {
        error = "the file has " + std::to_string(file.size()) + " bytes where its header says " +
                std::to_string(file_size) + ": it was cut short or added to";
        return std::nullopt;
    }
    const std::uint64_t records = load<std::uint64_t>(file, kRecordsAt);
    if (records > (std::uint64_t{1} << 31)) {
        error = "the header names " + std::to_string(records) + " records, more than 2^31";
        return std::nullopt;
    }
    c.total = load<std::uint64_t>(file, kTotalAt);
    c.longest_word_len = load<std::uint64_t>(file, kLongestAt);

    std::span<const std::byte> sections[kSectionCount];
    for (std::size_t s = 0; s < kSectionCount; ++s) {
        const auto offset = load<std::uint64_t>(file, kSectionsAt + 16 * s);
        const auto size = load<std::uint64_t>(file, kSectionsAt + 16 * s + 8);
        if (offset % 8 != 0) {
            error = named(s) + " starts at offset " + std::to_string(offset) + ", not a multiple of 8";
            return std::nullopt;
        }
        if (offset < kHeaderSize || offset > file.size() || size > file.size() - offset) {
            error = named(s) + " (offset " + std::to_string(offset) + ", " + std::to_string(size) +
                    " bytes) lies outside the file of " + std::to_string(file.size()) + " bytes";
            return std::nullopt;
        }
        sections[s] = file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
    }
    const std::size_t per_record[kSectionCount] = {0, sizeof(RecordStore::Entry), 8, 8, 0, 0};
    for (std::size_t s = 0; s < kSectionCount; ++s) {
        if (per_record[s] != 0 && sections[s].size() != records * per_record[s]) {
            error = named(s) + " has " + std::to_string(sections[s].size()) + " bytes; " + std::to_string(records) +
                    " records need " + std::to_string(records * per_record[s]);
            return std::nullopt;
        }
    }
    const auto* source = reinterpret_cast<const char*>(sections[kSource].data());
    c.made_from = std::string_view(source, sections[kSource].size());
    if (!utf8::validate(c.made_from).ok) {
        error = named(kSource) + " is not UTF-8";
        return std::nullopt;
    }
    const auto count = static_cast<std::size_t>(records);
    c.entries = {reinterpret_cast<const RecordStore::Entry*>(sections[kEntries].data()), count};
    c.freqs = {reinterpret_cast<const std::uint64_t*>(sections[kFreqs].data()), count};
    c.log_freqs = {reinterpret_cast<const double*>(sections[kLogs].data()), count};
    c.text = {reinterpret_cast<const char*>(sections[kText].data()), sections[kText].size()};
    c.trie_image = sections[kTrie];

    // Records one after another take no more than the text.
    if (all_records_fit(c.entries, c.text)) return c;
    // Fewer than 2^31 records within the text, each under 2^33 bytes: the
    // sum cannot wrap.
    std::uint64_t record_bytes = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (auto fault = record_fault(i, c.entries[i], c.text)) {
            error = std::move(*fault);
            return std::nullopt;
        }
        record_bytes += std::uint64_t{c.entries[i].word_len} + c.entries[i].tag_len;
    }
    if (record_bytes > kSharedTextFactor * c.text.size()) {
        error = "the records' words and tags take " + std::to_string(record_bytes) + " bytes, more than " +
                std::to_string(kSharedTextFactor) + " times the " + std::to_string(c.text.size()) +
                " of the text section";
        return std::nullopt;
    }
    return c;
}

}  // namespace morvik::compiled
