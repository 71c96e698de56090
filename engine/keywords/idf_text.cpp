// Reading an IDF table text into a table, for the tests and the tool; the
// library cuts with the built-in table only.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/keywords/decimal_number.hpp"
#include "engine/keywords/idf_table.hpp"
#include "engine/keywords/keyword_extract.hpp"
#include "engine/keywords/tfidf.hpp"
#include "engine/text/utf8.hpp"

namespace morvik::keywords {

namespace {

// The next white-space separated field of `line` from `pos`, which moves
// past it; empty at the end of the line.
std::string_view next_field(std::string_view line, std::size_t& pos) {
    while (pos < line.size()) {
        const std::size_t len = utf8::white_space_len(line, pos);
        if (len == 0) break;
        pos += len;
    }
    const std::size_t start = pos;
    while (pos < line.size() && utf8::white_space_len(line, pos) == 0) ++pos;
    return line.substr(start, pos - start);
}

// The value at 0-based position n / 2 of the pool in descending order: the
// middle one for odd n, the lower of the two middle ones for even n.
std::uint64_t median_of(std::vector<std::uint64_t>& pool) {
    if (pool.empty()) return 0;
    const auto middle = pool.begin() + static_cast<std::ptrdiff_t>(pool.size() / 2);
    std::nth_element(pool.begin(), middle, pool.end(), std::greater<>{});
    return *middle;
}

// Bytes that may begin white space: 1 for the ASCII ones, 2 for the lead
// bytes of the others (utf8::white_space_len decides there).
constexpr auto kByteClass = [] {
    std::array<unsigned char, 256> classes{};
    for (unsigned c = 0; c < 256; ++c) {
        if (utf8::kWhiteSpaceLeadBytes[c]) classes[c] = c < 0x80 ? 1 : 2;
    }
    return classes;
}();

unsigned byte_class(char c) { return kByteClass[static_cast<unsigned char>(c)]; }

// The common line "word SP number LF" at `pos`: the word, and the number
// in the plain form (read_plain_decimal); `next` is where the following
// line starts.
// False when the line has any other shape, and the general reading decides.
// This reading looks at each byte once and needs no search for the line end.
bool read_plain_line(std::string_view text, std::size_t pos, std::string_view& word,
                     double& value, std::size_t& next) {
    const std::size_t start = pos;
    const std::size_t n = text.size();
    for (;;) {
        // By pointer: the index form kept both the position and the bound
        // live in the loop.
        const char* const end = text.data() + n;
        const char* p = text.data() + pos;
        while (p != end && byte_class(*p) == 0) ++p;
        pos = static_cast<std::size_t>(p - text.data());
        // White-space sequences hold no line feed, so looking past the end
        // of the line cannot find one that is not there.
        if (pos < n && byte_class(text[pos]) == 2 && utf8::white_space_len(text, pos) == 0) {
            ++pos;
            continue;
        }
        break;
    }
    if (pos == start || pos >= n || text[pos] != ' ') return false;
    word = text.substr(start, pos - start);
    ++pos;
    if (!read_plain_decimal(text, pos, value) || (pos < n && text[pos] != '\n')) return false;
    next = pos + 1;
    return true;
}

// The general reading of a line: trimmed, split at runs of white space, the
// second field parsed in full.
bool read_line(std::string_view line, std::string_view& word, double& value) {
    std::size_t pos = 0;
    word = next_field(line, pos);
    const std::string_view number = next_field(line, pos);
    if (number.empty()) return false;
    const auto parsed = parse_decimal(number);
    if (!parsed) return false;
    value = *parsed;
    return true;
}

// Places the words with their values (the last value of each word) in the
// slots of their group, in byte order of the words, as the generator does.
void lay_out(std::vector<std::pair<std::string_view, std::uint64_t>>& entries, ParsedIdfTable& table) {
    // Stable, so that among equal words the last line comes last.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        if (a.first.size() != b.first.size()) return a.first.size() < b.first.size();
        return a.first < b.first;
    });
    std::vector<std::pair<std::string_view, std::uint64_t>> unique;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i + 1 < entries.size() && entries[i + 1].first == entries[i].first) continue;
        unique.push_back(entries[i]);
    }
    for (const auto& entry : unique) table.values.push_back(entry.second);
    std::sort(table.values.begin(), table.values.end());
    table.values.erase(std::unique(table.values.begin(), table.values.end()), table.values.end());
    while ((std::uint64_t{1} << (4 * table.value_digits)) < table.values.size()) ++table.value_digits;

    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t first = 0; first < unique.size();) {
        const std::size_t bytes = unique[first].first.size();
        std::size_t end = first;
        while (end < unique.size() && unique[end].first.size() == bytes) ++end;
        const std::size_t count = end - first;
        const std::size_t slots = count + count / 2 + 1;
        const std::size_t stride = bytes + table.value_digits + 2;
        const std::size_t offset = table.records.size();
        table.groups.push_back(IdfTable::Group{bytes, offset, slots});
        for (std::size_t i = 0; i < slots; ++i) {
            table.records.push_back(' ');
            table.records.append(bytes + table.value_digits, '.');
            table.records.push_back('\n');
        }
        for (std::size_t n = first; n < end; ++n) {
            const auto& [word, scaled] = unique[n];
            std::size_t at = static_cast<std::size_t>(idf_slot_hash(word) % slots);
            while (table.records[offset + at * stride] != ' ') at = at + 1 == slots ? 0 : at + 1;
            char* record = table.records.data() + offset + at * stride;
            std::memcpy(record, word.data(), bytes);
            record[bytes] = ' ';
            std::size_t index = static_cast<std::size_t>(
                std::lower_bound(table.values.begin(), table.values.end(), scaled) - table.values.begin());
            for (unsigned i = table.value_digits; i-- > 0; index /= 16) record[bytes + 1 + i] = kHex[index % 16];
        }
        first = end;
    }
    table.words = unique.size();
}

}  // namespace

ParsedIdfTable parse_idf_table(std::string_view text) {
    ParsedIdfTable table;
    if (text.empty()) return table;
    std::vector<std::pair<std::string_view, std::uint64_t>> entries;
    std::vector<std::uint64_t> pool;

    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::string_view word;
        double value = 0.0;
        std::size_t next = 0;
        if (read_plain_line(text, pos, word, value, next)) {
            pos = next;
        } else {
            const void* newline = std::memchr(text.data() + pos, '\n', text.size() - pos);
            const std::size_t line_end =
                newline == nullptr ? text.size()
                                   : static_cast<std::size_t>(static_cast<const char*>(newline) - text.data());
            const std::string_view line = text.substr(pos, line_end - pos);
            pos = line_end + 1;
            if (!read_line(line, word, value)) continue;
        }
        const std::uint64_t scaled = ranking_key(value);
        entries.emplace_back(word, scaled);
        pool.push_back(scaled);
    }
    table.accepted_lines = pool.size();
    table.median_idf = median_of(pool);
    lay_out(entries, table);
    return table;
}

TFIDF TFIDF::with_idf_table(const Morvik& morvik, std::string table_text) {
    auto parsed = std::make_shared<const ParsedIdfTable>(parse_idf_table(table_text));
    const IdfTable view = parsed->view();
    return TFIDF(morvik, std::move(parsed), view);
}

}  // namespace morvik::keywords
