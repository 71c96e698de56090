// Parsing of a dictionary text: one entry "word [freq [tag]]" per line,
// fields separated by runs of Unicode white space.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "engine/dictionary/dict_byte_masks.hpp"
#include "engine/dictionary/dict_line_scan.hpp"
#include "engine/errors.hpp"
#include "engine/dictionary/line_source.hpp"

namespace morvik {

// Bytes readable after every byte of the lines DictReader reads, and so
// after the word and the tag of an entry it gives: the byte masks are made
// 64 bytes at a time.
inline constexpr std::size_t kReadAhead = 64;

using DictEntry = line_scan::Fields;

enum class LineParse { Entry, Blank, BadFrequency };

// Parses a line of valid UTF-8 (line feed included or not). On
// BadFrequency, `error` holds the parse failure's text.
LineParse parse_dict_line(std::string_view line, DictEntry& entry, std::string& error);

// An unsigned decimal below 2^64 with one optional leading "+".
bool parse_frequency(std::string_view field, std::uint64_t& value, std::string& error);

// The entries of a dictionary text, one at a time (next()) or in batches
// (for_each_entry()), checked the way loading checks them: each line valid
// UTF-8, no longer than kMaxDictLineBytes, and its frequency well-formed.
// Blank lines are passed over, and so is a UTF-8 byte-order mark at the very
// start of the text, which editors add and which would otherwise become
// part of the first word. An entry's views stay valid until the next call
// of next(), or until `take` returns.
//
// The source's lines are read a run at a time. Nearly every line of a
// dictionary is short and holds only ASCII and the three-byte characters
// that hold no white space: such a line is checked and split from bit masks
// made over a few thousand bytes at once (quick_line). A line the masks do
// not decide goes to a one-pass scan of its bytes (line_scan::scan_line),
// and any line that one does not decide to the general rules (validation,
// then parse_dict_line). Each path only takes a line that the next would
// give the same entry for. The word and the tag of an entry are followed by
// at least kReadAhead readable bytes.
class DictReader {
public:
    explicit DictReader(LineSource& source) : source_(source), way_(byte_masks::best_way()) {}
    // With the byte masks made a given way (which must be available).
    DictReader(LineSource& source, byte_masks::Way way) : source_(source), way_(way) {}

    enum class Next { Entry, End, Failed };
    Next next(DictEntry& entry) {
        // The common line, inline; anything else (another run, a line for
        // the slower paths, a failure) out of line.
        if (pos_ < quick_end_ && quick_line(entry)) return Next::Entry;
        return next_otherwise(entry);
    }
    // Gives every entry from the reader's place on to `take`, in batches,
    // and returns End, or Failed (error() tells why) after the entries
    // before the failure. Before each batch, open(entries, bytes) learns at
    // most how many entries it holds and how many bytes their words and
    // tags hold in all, and gives back the batch's state, or nothing when it
    // has no room for so many: the batch is then one entry, and open must
    // give a state for that. take(entry, state) gets each entry of the
    // batch, close(state) follows its last.
    //
    // The batches are the runs of common lines, each with the line before
    // them, so that `take` is inlined into the loop over common lines and
    // what it keeps stays in registers.
    template <class Open, class Take, class Close>
    Next for_each_entry(Open&& open, Take&& take, Close&& close) {
        DictEntry other;  // the line next() read, before the common ones
        bool given = false;
        for (;;) {
            const std::size_t room = quick_room();
            const std::size_t given_bytes = given ? other.word.size() + other.tag.size() : 0;
            auto whole = open(room + (given ? 1 : 0), 2 * room + given_bytes);
            const bool many = whole.has_value();
            auto state = many ? *whole : *open(given ? 1 : 0, given_bytes);
            quick_lines(given ? &other : nullptr, many,
                        [&](const DictEntry& e) __attribute__((always_inline)) { take(e, state); });
            close(state);
            const Next read = next(other);
            if (read != Next::Entry) return read;
            given = true;
        }
    }

    // The line of the entry last returned (byte-order mark left out).
    std::string_view line() const {
        // Compared as offsets: added_line_feed_ is npos when no line feed was
        // added, and a pointer that far past the copy is undefined.
        const bool added = in_copy_ && added_line_feed_ != std::string::npos &&
                           static_cast<std::size_t>(line_ + line_size_ - 1 - copy_.data()) == added_line_feed_;
        return {line_, line_size_ - (added ? 1 : 0)};
    }
    // Whether a byte-order mark was skipped at the start of the text.
    bool mark_skipped() const { return mark_skipped_; }
    // The failure, after next() returned Failed, with the line it is on
    // and, for a refused entry, the entry's word.
    Error error() const;

private:
    // At most how many common lines quick_lines can give from the reader's
    // place on; their words and tags hold at most that many bytes twice
    // over.
    std::size_t quick_room() const { return pos_ < quick_end_ ? (quick_end_ - pos_) / 2 + 32 : 0; }
    // Gives `before` (if not null) to `take`, then the entries of the
    // common lines from the reader's place on, as many as come in a row
    // within the masks made so far (none unless `more`), and stops before
    // the first other line (next() reads that one). Each entry reaches
    // `take` through one call site, so that all of them are handled by one
    // inlined copy of it.
    template <class Take>
    void quick_lines(const DictEntry* before, bool more, Take&& take) {
        // Kept in locals, as places in the window: what `take` writes
        // cannot change them. Without masks for the reader's place, no
        // line is taken.
        const bool quick = more && pos_ < quick_end_;
        const std::size_t base = quick ? window_ : pos_;
        const char* const window = lines_.data() + base;
        std::size_t at = pos_ - base;
        const std::size_t first = at;
        const std::size_t end = quick ? quick_end_ - base : at;
        std::size_t size = 0;
        DictEntry entry;
        if (way_ != byte_masks::Way::Portable) [[likely]] {
            for (bool given = before != nullptr;; given = false) {
                if (given) {
                    entry = *before;
                } else if (at < end && quick_line(window + at, at, entry, size)) [[likely]] {
                    at += size;
                } else {
                    break;
                }
                take(entry);
            }
        } else {
            for (bool given = before != nullptr;; given = false) {
                if (given) {
                    entry = *before;
                } else if (at < end && scanned_line(window + at, entry, size)) {
                    at += size;
                } else {
                    break;
                }
                take(entry);
            }
        }
        if (at != first) {
            line_ = window + at - size;
            line_size_ = size;
            pos_ = base + at;
        }
    }

    // Text bytes whose masks are made at once.
    static constexpr std::size_t kWindowBytes = 4096;
    static constexpr std::size_t kWindowWords = kWindowBytes / 64 + 2;  // a line's masks are read 8 bytes past

    // The line at `line`, byte `at` of the window, from the masks, when it
    // is of the common kind: no longer than the masks reach, only ASCII and
    // quick characters, a word, then a frequency of at most 8 plain digits
    // and a tag if any. `size` is the line's, its line feed included. False
    // leaves the line to the slower paths.
    bool quick_line(const char* line, std::size_t at, DictEntry& entry, std::size_t& size) const {
        const std::uint64_t line_feeds = mask_at(line_feeds_, at);
        const std::uint64_t line_feed = line_feeds & (0 - line_feeds);  // 0 when none is within reach
        const std::uint64_t content = line_feed - 1;
        // No line feed within reach, an empty line, or a byte refused.
        if (line_feed <= 1 || (mask_at(refused_, at) & (content | line_feed)) != 0) [[unlikely]] return false;
        const std::uint64_t spaces = mask_at(spaces_, at) & content;
        const std::size_t length = first_bit(line_feed);
        size = length + 1;
        if ((spaces & ((spaces << 1) | 1 | (line_feed >> 1))) == 0) [[likely]] {
            // No space first or last, none next to another: each space ends
            // a field, and up to three fields are found from the first two.
            entry.word = std::string_view(line, spaces == 0 ? length : first_bit(spaces));
            entry.freq = 0;
            entry.tag = std::string_view(line + entry.word.size(), 0);
            if (spaces == 0) return true;
            const std::uint64_t after_word = spaces & (spaces - 1);
            const std::size_t freq_start = entry.word.size() + 1;
            const std::size_t freq_end = after_word == 0 ? length : first_bit(after_word);
            // More fields than three go the longer way; so does a
            // frequency of more than 8 digits or of anything else.
            if ((after_word & (after_word - 1)) != 0 || freq_end - freq_start > 8 ||
                !line_scan::all_digits(reinterpret_cast<const unsigned char*>(line + freq_start),
                                       freq_end - freq_start, entry.freq)) [[unlikely]] {
                return quick_fields(line, content & ~spaces, entry);
            }
            if (after_word != 0) entry.tag = std::string_view(line + freq_end + 1, length - freq_end - 1);
            return true;
        }
        return quick_fields(line, content & ~spaces, entry);
    }
    // The fields of a line of the common kind, with any white space around
    // them, from the mask of their bytes.
    static bool quick_fields(const char* line, std::uint64_t fields, DictEntry& entry) {
        if (fields == 0) return false;  // blank
        // Adding a run's lowest bit clears the run and sets the bit after
        // its end, which is within the content or the line feed's: never
        // past bit 63, so no count below is of 0.
        std::uint64_t past = fields + (fields & (0 - fields));
        const std::size_t word_start = first_bit(fields);
        const std::size_t word_end = first_bit(past);
        fields &= past;
        std::uint64_t freq = 0;
        const char* tag = line + word_end;
        std::size_t tag_size = 0;
        if (fields != 0) {
            past = fields + (fields & (0 - fields));
            const std::size_t start = first_bit(fields);
            const std::size_t count = first_bit(past) - start;
            if (count > 8 || !line_scan::all_digits(reinterpret_cast<const unsigned char*>(line + start), count, freq)) {
                return false;
            }
            fields &= past;
            if (fields != 0) {
                const std::size_t tag_start = first_bit(fields);
                tag = line + tag_start;
                tag_size = first_bit(fields + (fields & (0 - fields))) - tag_start;
            }
        }
        entry.word = std::string_view(line + word_start, word_end - word_start);
        entry.freq = freq;
        entry.tag = std::string_view(tag, tag_size);
        return true;
    }
    // Where there are no vector instructions, and masks would cost more
    // than they save: the one-pass scan, for a line of the common kind
    // (no longer than the masks would reach).
    static bool scanned_line(const char* line, DictEntry& entry, std::size_t& size) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(line);
        const unsigned char* end;
        if (line_scan::scan_line(bytes, entry, end) != line_scan::Scan::Entry || end - bytes >= 64) return false;
        size = static_cast<std::size_t>(end - bytes) + 1;
        return true;
    }
    bool quick_line(DictEntry& entry) {
        const char* const line = lines_.data() + pos_;
        std::size_t size;
        const bool taken = way_ != byte_masks::Way::Portable ? quick_line(line, pos_ - window_, entry, size)
                                                              : scanned_line(line, entry, size);
        if (!taken) return false;
        line_ = line;
        line_size_ = size;
        pos_ += size;
        return true;
    }
    // The lowest set bit of a word that has one.
    static std::size_t first_bit(std::uint64_t bits) { return static_cast<unsigned>(__builtin_ctzll(bits)); }
    // The 64 bits of `mask` from byte `at` of the window on (fewer, zero
    // filled, at the top).
    static std::uint64_t mask_at(const std::array<std::uint64_t, kWindowWords>& mask, std::size_t at) {
        std::uint64_t bits;
        std::memcpy(&bits, reinterpret_cast<const unsigned char*>(mask.data()) + at / 8, sizeof bits);
        if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap64(bits);
        return bits >> (at % 8);
    }
    // Makes the masks of the lines from pos_ on.
    void fill_window();

    Next next_otherwise(DictEntry& entry);
    // Takes the next run of lines; false at the end or on a failure, which
    // `result` then tells.
    bool next_run(Next& result);
    // The line at pos_ by the general rules.
    Next general_line(DictEntry& entry, bool& blank);

    LineSource& source_;
    byte_masks::Way way_;
    // The lines being read, each ending in a line feed, and where the next
    // one starts. Every byte of them is followed by at least
    // kReadAhead readable bytes, so that the scan may read ahead: the last
    // lines of each run of the source are read from a copy with room after
    // them (where a last line without a line feed also gets one).
    std::string_view lines_;
    std::size_t pos_ = 0;
    // The masks of lines_ from window_ on; a line that starts before
    // quick_end_ has all the masks quick_line reads.
    std::size_t window_ = 0;
    std::size_t quick_end_ = 0;
    // Stored little-endian, so that they can be read from any byte.
    std::array<std::uint64_t, kWindowWords> line_feeds_{};
    std::array<std::uint64_t, kWindowWords> spaces_{};
    std::array<std::uint64_t, kWindowWords> refused_{};
    std::string copy_;
    std::size_t copy_length_ = 0;
    bool copy_pending_ = false;
    bool in_copy_ = false;
    // Where the line feed added to the text's last line is in copy_, if
    // one was.
    std::size_t added_line_feed_ = std::string::npos;
    // Bytes of the first line that were skipped (a byte-order mark) but
    // count towards its length.
    std::size_t skipped_ = 0;
    bool mark_skipped_ = false;
    const char* line_ = nullptr;
    std::size_t line_size_ = 0;  // its line feed included
    bool at_start_ = true;
    IoError io_;
    std::string parse_error_;
    bool bad_entry_ = false;
    // For the line number of a failure, counted only when one is asked for
    // but from runs that are gone by then: the line feeds of the runs
    // before the current one, the current run, and where its copy starts.
    std::uint64_t lines_before_run_ = 0;
    std::string_view run_;
    std::size_t split_ = 0;
    std::uint64_t failed_line_ = 0;
    std::string failed_word_;
    // The line number of the line that starts at `start`, in lines_.
    std::uint64_t line_number(const char* start) const;
};

// Reads a whole dictionary text into `staged` and checks every line the way
// loading does, without applying anything. On success loading `staged`
// cannot fail; on failure the error is the one loading would report.
std::optional<Error> stage_dict(LineSource& source, std::string& staged);

}  // namespace morvik
