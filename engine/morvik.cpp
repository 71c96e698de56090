// The segmenter's dictionary: appending and merging records, the trie over
// them, the total, and loading a dictionary text.
#include "engine/morvik.hpp"
#include "engine/support/before_fork.hpp"
#include "engine/support/portable_math.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <array>
#include <memory>
#include <span>

#include "engine/dictionary/dict_format.hpp"
#include "engine/dictionary/word_sort.hpp"
#include "engine/support/fatal.hpp"
#include "engine/text/utf8.hpp"

namespace morvik {

namespace {

// ln of the frequencies below kTabledLogs, which most words of any
// dictionary have, made once with the same function (so with the same
// bits).
constexpr std::size_t kTabledLogs = 4096;
const double* log_table() {
    static const std::array<double, kTabledLogs> table = [] {
        std::array<double, kTabledLogs> t{};
        for (std::size_t f = 0; f < kTabledLogs; ++f) t[f] = math::ln(static_cast<double>(f));
        return t;
    }();
    return table.data();
}
const bool log_table_before_fork = complete_before_fork<&log_table>();

// ln of a frequency.
double log_frequency(std::uint64_t freq) {
    return freq < kTabledLogs ? log_table()[freq] : math::ln(static_cast<double>(freq));
}

// ln of each of `count` frequencies, into `logs`. Out of line, so that its
// loop and the read loop of load_dict do not compete for registers.
__attribute__((noinline)) void log_frequencies(const std::uint64_t* freqs, std::size_t count, double* logs) {
    const double* const tabled = log_table();
    for (std::size_t k = 0; k < count; ++k) {
        logs[k] = freqs[k] < kTabledLogs ? tabled[freqs[k]] : math::ln(static_cast<double>(freqs[k]));
    }
}

}  // namespace

void Morvik::append_record(std::string_view word, std::uint64_t freq, std::string_view tag) {
    if (records_.size() >= kMaxRecords) fatal_limit("the dictionary holds 2^31 words, the most it can");
    if (word.size() > UINT32_MAX || tag.size() > UINT32_MAX) fatal_limit("a dictionary word or tag of 4 GiB or more");
    records_.append(word, freq, tag);
    own_log_freqs().push_back(log_frequency(freq));
}

void Morvik::set_total(std::uint64_t total) {
    total_ = total;
    log_total_ = math::ln(static_cast<double>(total));
}

void Morvik::insert_record(std::string_view word, std::uint64_t freq, std::string_view tag) {
    append_record(word, freq, tag);
    index_.store(word, static_cast<std::int32_t>(records_.size() - 1));
}

void Morvik::set_freq(std::size_t index, std::uint64_t freq) {
    records_.set_freq(index, freq);
    own_log_freqs()[index] = log_frequency(freq);
}

std::variant<Morvik, Error> Morvik::with_dict(LineSource& source) {
    Morvik m;
    if (auto err = m.load_dict(source)) return std::move(*err);
    return m;
}

std::optional<Error> Morvik::load_dict(LineSource& source) {
    longest_word_len_ = 0;
    set_total(0);
    // New words go into the trie together once the text has been read: one
    // build is much faster than inserting them one by one. Until then a word
    // that repeats within the text gets a record of its own; the repeats are
    // merged at the end. Whether the new words come in strictly increasing
    // order (no repeat then) is followed as they come.
    const std::size_t first_new = records_.size();
    bool increasing = true;
    // A dictionary line takes some fifteen bytes, most of them its word's;
    // reserving for lines of ten keeps the arrays from moving.
    const std::size_t expected_bytes = reserve_hint(source);
    records_.reserve(expected_bytes / 10, expected_bytes);
    FlatArray<double>& new_logs = own_log_freqs(expected_bytes / 10);
    new_logs.reserve(new_logs.size() + expected_bytes / 10);
    std::uint64_t last_key = 0;  // order_key of the word of the last record
    std::uint64_t text_total = 0;
    std::uint64_t longest = 0;

    // Each batch of entries is appended at once, its room checked against
    // the limit on records once for all; near the limit, entries come one
    // at a time.
    auto open = [&](std::size_t entries, std::size_t bytes) -> std::optional<RecordStore::Appender> {
        if (records_.size() + entries > kMaxRecords) {
            if (entries > 1) return std::nullopt;
            fatal_limit("the dictionary holds 2^31 words, the most it can");
        }
        return records_.appender(entries, bytes);
    };
    // One entry: a new frequency for a known word, else a new record.
    // Inlined into the reader's loop, so that what it keeps stays in
    // registers.
    auto take = [&](const DictEntry& entry, RecordStore::Appender& tail) __attribute__((always_inline)) {
        // A word of no more bytes than the longest has characters cannot
        // be longer; most words are not counted.
        if (entry.word.size() > longest) longest = std::max<std::uint64_t>(longest, utf8::count_chars(entry.word));
        if (first_new > 0) {
            if (const std::optional<std::size_t> known = lookup(entry.word)) {
                set_freq(*known, entry.freq);
                return;
            }
        }
        if (increasing) {
            const std::uint64_t key = RecordStore::order_key(entry.word);
            if (key <= last_key && records_.size() + tail.count() > first_new) {
                increasing = key == last_key && tail.last_word() < entry.word;
            }
            last_key = key;
        }
        tail.append_read_ahead(entry.word, entry.freq, entry.tag);
        text_total += entry.freq;  // wraps modulo 2^64
    };
    auto close = [&](const RecordStore::Appender& tail) { records_.commit(tail); };
    DictReader reader(source);
    const DictReader::Next end = reader.for_each_entry(open, take, close);

    // What was read is kept, up to a failure too.
    longest_word_len_ = longest;
    SortedWords in_order;
    increasing = merge_repeated_words(first_new, increasing, in_order);
    // The new records' ln(freq) are taken in one pass over their final
    // frequencies.
    const std::size_t added = records_.size() - first_new;
    new_logs.reserve(first_new + added);
    log_frequencies(records_.own_freqs(first_new), added, new_logs.extend(added));
    if (added > 0) {
        // All the records are new and already sorted: the trie's build
        // need not sort them again.
        if (first_new == 0 && !in_order.items.empty()) {
            index_.add_all_sorted(records_, in_order.items);
        } else {
            add_to_trie(first_new, increasing);
        }
    }
    if (end == DictReader::Next::Failed) return reader.error();
    // Into an empty segmenter, without repeats, the total is the sum of
    // the text's frequencies.
    set_total(first_new == 0 && increasing ? text_total : records_.freq_sum());
    return std::nullopt;
}

bool Morvik::merge_repeated_words(std::size_t first_new, bool increasing, SortedWords& in_order) {
    const std::size_t count = records_.size() - first_new;
    // Words in strictly increasing order, as in most dictionary files, hold
    // no repeat.
    if (count < 2 || increasing) return true;

    // Sorted by word, then by record: the records of one word stay in the
    // order of their lines.
    in_order = sort_record_words(records_, first_new);
    if (!in_order.repeats) return false;
    std::vector<WordNumber>& order = in_order.items;
    std::vector<bool> removed(count, false);
    // Each word's first record is kept, moved up over the repeats before it.
    std::size_t kept = 0;
    for (std::size_t g = 0; g < count;) {
        std::size_t h = g + 1;
        while (h < count && order[h].first == order[g].first) ++h;
        if (h - g > 1) {
            // The first line made the record; the last line's frequency
            // counts. (New records get their ln(freq) after this.)
            const auto record = [&](std::size_t k) { return static_cast<std::size_t>(order[k].second); };
            records_.set_freq(record(g), records_.freq(record(h - 1)));
            for (std::size_t k = g + 1; k < h; ++k) removed[record(k) - first_new] = true;
        }
        order[kept++] = order[g];
        g = h;
    }
    order.resize(kept);
    records_.remove_from(first_new, removed);
    // The records kept close up in their first order, and their words move
    // with them.
    std::vector<std::int32_t> moved_to(count);
    std::int32_t next = static_cast<std::int32_t>(first_new);
    for (std::size_t k = 0; k < count; ++k) {
        moved_to[k] = next;
        next += !removed[k];
    }
    for (WordNumber& item : order) {
        item.second = moved_to[static_cast<std::size_t>(item.second) - first_new];
        item.first = records_.word(static_cast<std::size_t>(item.second));
    }
    return false;
}

}  // namespace morvik
