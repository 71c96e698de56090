// The dictionary's records in a few flat arrays: the bytes of every word and
// tag in one arena, a compact table of where each record's bytes lie, and the
// frequencies. Appending a record costs no allocation of its own, and the
// arrays can be written out as they are.
//
// The records may also start with arrays viewed over a mapped file. Records
// appended after them, and new frequencies of viewed records, are kept in
// arrays of the store's own: the viewed arrays are never copied or written.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/support/flat_array.hpp"

namespace morvik {

class RecordStore {
public:
    // Where one record's bytes lie in the arena: the word, then the tag.
    // Written out as they are: 16 bytes, little-endian.
    struct Entry {
        std::uint64_t offset;
        std::uint32_t word_len;
        std::uint32_t tag_len;
    };
    static_assert(sizeof(Entry) == 16);

    RecordStore() = default;
    RecordStore(const RecordStore& other) { *this = other; }
    RecordStore& operator=(const RecordStore& other);
    RecordStore(RecordStore&&) noexcept = default;
    RecordStore& operator=(RecordStore&&) noexcept = default;

    std::size_t size() const { return viewed_count_ + entries_.size(); }
    bool empty() const { return size() == 0; }

    // A viewed record whose entry no longer lies within the viewed bytes
    // (its file was changed in place) has an empty word and tag.
    std::string_view word(std::size_t i) const {
        if (i < viewed_count_) {
            const Entry e = read_once(viewed_entries_[i]);
            if (e.offset > viewed_byte_count_ || e.word_len > viewed_byte_count_ - e.offset) return {};
            return {viewed_bytes_ + e.offset, e.word_len};
        }
        const Entry& e = entries_[i - viewed_count_];
        return {bytes_.data() + e.offset, e.word_len};
    }
    // A viewed record's tag that is not UTF-8 (its file was changed in
    // place) is empty: tags reach callers as they are.
    std::string_view tag(std::size_t i) const {
        if (i < viewed_count_) {
            const Entry e = read_once(viewed_entries_[i]);
            const std::uint64_t size = viewed_byte_count_;
            if (e.offset > size || e.word_len > size - e.offset || e.tag_len > size - e.offset - e.word_len) return {};
            const std::uint64_t end = e.offset + e.word_len + e.tag_len;
            // Short ASCII tags, the usual ones, by the 8 bytes that end with
            // them, all within the text.
            if (e.tag_len <= 8 && end >= 8) {
                std::uint64_t last8;
                std::memcpy(&last8, viewed_bytes_ + end - 8, sizeof last8);
                const std::uint64_t tag_bytes = e.tag_len == 0 ? 0 : ~std::uint64_t{0} << (64 - 8 * e.tag_len);
                if ((last8 & tag_bytes & 0x8080808080808080u) == 0) return {viewed_bytes_ + end - e.tag_len, e.tag_len};
            }
            return checked_tag({viewed_bytes_ + end - e.tag_len, e.tag_len});
        }
        const Entry& e = entries_[i - viewed_count_];
        return {bytes_.data() + e.offset + e.word_len, e.tag_len};
    }
    // An entry of a mapped file, each field read once: the file may change
    // in place while it is read, and what is checked must be what is used.
    static Entry read_once(const Entry& e) {
        return Entry{*static_cast<const volatile std::uint64_t*>(&e.offset),
                     *static_cast<const volatile std::uint32_t*>(&e.word_len),
                     *static_cast<const volatile std::uint32_t*>(&e.tag_len)};
    }
    std::uint64_t freq(std::size_t i) const {
        if (i >= viewed_count_) return freqs_[i - viewed_count_];
        if (!viewed_freq_changes_.empty()) {
            const auto changed = viewed_freq_changes_.find(i);
            if (changed != viewed_freq_changes_.end()) return changed->second;
        }
        return viewed_freqs_[i];
    }

    // The frequencies of the records from `first` on, which must be the
    // store's own.
    const std::uint64_t* own_freqs(std::size_t first) const { return freqs_.data() + (first - viewed_count_); }
    // Room for `records` more records holding `bytes` more bytes of text.
    void reserve(std::size_t records, std::size_t bytes) {
        entries_.reserve(entries_.size() + records);
        freqs_.reserve(freqs_.size() + records);
        bytes_.reserve(bytes_.size() + bytes + kReadSlack);
    }
    // Word and tag must each be shorter than 4 GiB.
    void append(std::string_view word, std::uint64_t freq, std::string_view tag) {
        const std::size_t at = bytes_.size();
        bytes_.make_room(word.size() + tag.size() + kReadSlack);
        char* to = bytes_.extend(word.size() + tag.size());
        copy_bytes(to, word.data(), word.size());
        copy_bytes(to + word.size(), tag.data(), tag.size());
        // The slack after the text is always zero, so that words can be
        // read 8 bytes at a time (see order_key).
        std::memset(to + word.size() + tag.size(), 0, kReadSlack);
        entries_.push_back(Entry{at, static_cast<std::uint32_t>(word.size()), static_cast<std::uint32_t>(tag.size())});
        freqs_.push_back(freq);
    }
    // Appends records at the end of the store's own arrays with no check
    // of room each: the room for them is made when it is taken, and they
    // join the store at commit(). Nothing else may change the store
    // meanwhile but set_freq of records it held before.
    class Appender {
    public:
        // As append, for a word and a tag that are each followed by at
        // least 16 readable bytes (as the dictionary reader gives them):
        // they are moved 16 and 8 bytes at a time.
        void append_read_ahead(std::string_view word, std::uint64_t freq, std::string_view tag) {
            char* to = to_;
            // Each move ends at most 16 bytes after what it moves; the
            // room taken covers that.
            std::memcpy(to, word.data(), 16);
            for (std::size_t k = 16; k < word.size(); k += 8) std::memcpy(to + k, word.data() + k, 8);
            to += word.size();
            std::memcpy(to, tag.data(), 8);
            for (std::size_t k = 8; k < tag.size(); k += 8) std::memcpy(to + k, tag.data() + k, 8);
            *entry_++ = Entry{static_cast<std::uint64_t>(to_ - bytes_), static_cast<std::uint32_t>(word.size()),
                              static_cast<std::uint32_t>(tag.size())};
            *freq_++ = freq;
            to_ = to + tag.size();
        }
        // How many records were appended here.
        std::size_t count() const { return static_cast<std::size_t>(entry_ - first_entry_); }
        // The word of the store's last record, appended here or before;
        // there must be one of the store's own.
        std::string_view last_word() const {
            const Entry& e = entry_[-1];
            return {bytes_ + e.offset, e.word_len};
        }

    private:
        friend class RecordStore;
        char* bytes_;  // the arena's start
        char* to_;     // where the next record's bytes go
        // Where the next record's entry and frequency go, and where the
        // first appended here went.
        Entry* entry_;
        std::uint64_t* freq_;
        const Entry* first_entry_;
    };
    // Room for `records` more records holding `bytes` more bytes of words
    // and tags, each word and each tag shorter than 4 GiB.
    Appender appender(std::size_t records, std::size_t bytes) {
        bytes_.make_room(bytes + kReadSlack);
        entries_.make_room(records);
        freqs_.make_room(records);
        Appender a;
        a.bytes_ = bytes_.data();
        a.to_ = bytes_.data() + bytes_.size();
        a.entry_ = entries_.data() + entries_.size();
        a.freq_ = freqs_.data() + freqs_.size();
        a.first_entry_ = a.entry_;
        return a;
    }
    void commit(const Appender& a) {
        entries_.extend(a.count());
        freqs_.extend(a.count());
        bytes_.extend(static_cast<std::size_t>(a.to_ - (bytes_.data() + bytes_.size())));
        // The slack after the text is always zero (see order_key).
        std::memset(bytes_.data() + bytes_.size(), 0, kReadSlack);
    }
    void set_freq(std::size_t i, std::uint64_t freq) {
        if (i >= viewed_count_) {
            freqs_[i - viewed_count_] = freq;
        } else if (freq == viewed_freqs_[i]) {
            viewed_freq_changes_.erase(i);
        } else {
            viewed_freq_changes_[i] = freq;
        }
    }
    // Makes out[i] the pair of record i's word and i, for every record, in
    // storage with room for size() pairs not yet made; the own records'
    // words are taken without the checks word() makes.
    template <class Pair>
    void make_word_pairs(Pair* out) const {
        for (std::size_t i = 0; i < viewed_count_; ++i) std::construct_at(out + i, word(i), static_cast<std::int32_t>(i));
        const Entry* entry = entries_.data();
        const char* bytes = bytes_.data();
        for (std::size_t k = 0; k < entries_.size(); ++k) {
            std::construct_at(out + viewed_count_ + k, std::string_view(bytes + entry[k].offset, entry[k].word_len),
                              static_cast<std::int32_t>(viewed_count_ + k));
        }
    }
    // The first 8 bytes of a word followed by at least 8 readable bytes,
    // as a big-endian number, zero past the word's end. Of two words whose
    // keys differ, the one with the smaller key sorts first; equal keys
    // leave the order open.
    static std::uint64_t order_key(std::string_view word) {
        std::uint64_t v;
        std::memcpy(&v, word.data(), sizeof v);
        v = __builtin_bswap64(v);
        return word.size() >= 8 ? v : v & ~(~std::uint64_t{0} >> (8 * word.size()));
    }
    // A copy of exactly n bytes, for the short lengths words and tags
    // have, without a call.
    static void copy_bytes(char* to, const char* from, std::size_t n) {
        if (n >= 8) {
            if (n > 32) {
                std::memcpy(to, from, n);
                return;
            }
            // Overlapping 8-byte moves, the last one ending at n.
            for (std::size_t k = 0; k + 8 < n; k += 8) std::memcpy(to + k, from + k, 8);
            std::memcpy(to + n - 8, from + n - 8, 8);
        } else if (n >= 4) {
            std::uint32_t a, b;
            std::memcpy(&a, from, 4);
            std::memcpy(&b, from + n - 4, 4);
            std::memcpy(to, &a, 4);
            std::memcpy(to + n - 4, &b, 4);
        } else if (n > 0) {
            to[0] = from[0];
            to[n / 2] = from[n / 2];
            to[n - 1] = from[n - 1];
        }
    }
    // Drops record first + k for every k with removed[k], closing the gaps.
    // Only records of the store's own can be dropped.
    void remove_from(std::size_t first, const std::vector<bool>& removed);
    // The sum of all frequencies, wrapping modulo 2^64.
    std::uint64_t freq_sum() const;

    // The arrays, for writing out; only whole when is_flat().
    std::span<const char> bytes() const { return viewed_count_ ? viewed_bytes_span() : std::span<const char>(bytes_.data(), bytes_.size()); }
    std::span<const Entry> entries() const {
        return viewed_count_ ? std::span<const Entry>(viewed_entries_, viewed_count_)
                             : std::span<const Entry>(entries_.data(), entries_.size());
    }
    std::span<const std::uint64_t> freqs() const {
        return viewed_count_ ? std::span<const std::uint64_t>(viewed_freqs_, viewed_count_)
                             : std::span<const std::uint64_t>(freqs_.data(), freqs_.size());
    }
    // Whether bytes(), entries() and freqs() hold every record as it is.
    bool is_flat() const { return viewed_count_ == 0 || (entries_.empty() && viewed_freq_changes_.empty()); }
    // All records in arrays of a store's own, as is_flat() needs.
    RecordStore flattened() const;

    // Views arrays that the caller keeps alive and unchanged, and has
    // checked: every entry lies within `bytes`. Records of the store's own
    // are dropped.
    void view(std::span<const char> bytes, std::span<const Entry> entries, std::span<const std::uint64_t> freqs);
    bool is_view() const { return viewed_count_ != 0; }
    // How many records lie in viewed arrays: the first ones.
    std::size_t viewed_count() const { return viewed_count_; }

private:
    // Bytes kept readable (and zero) after the text.
    static constexpr std::size_t kReadSlack = 16;

    std::span<const char> viewed_bytes_span() const { return {viewed_bytes_, viewed_byte_count_}; }
    // `tag` if it is UTF-8, else the empty tag.
    static std::string_view checked_tag(std::string_view tag);
    // Zeroes the slack after the text, making room for it first.
    void clear_slack() {
        bytes_.make_room(kReadSlack);
        std::memset(bytes_.data() + bytes_.size(), 0, kReadSlack);
    }

    // The viewed records, 0 to viewed_count_ - 1.
    const char* viewed_bytes_ = nullptr;
    std::size_t viewed_byte_count_ = 0;
    const Entry* viewed_entries_ = nullptr;
    const std::uint64_t* viewed_freqs_ = nullptr;
    std::size_t viewed_count_ = 0;
    // Frequencies given to viewed records since, by record index.
    std::unordered_map<std::size_t, std::uint64_t> viewed_freq_changes_;
    // The records of the store's own, from viewed_count_ on; offsets are
    // into bytes_.
    FlatArray<char> bytes_;
    FlatArray<Entry> entries_;
    FlatArray<std::uint64_t> freqs_;
};

}  // namespace morvik
