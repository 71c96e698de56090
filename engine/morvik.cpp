#include "engine/morvik.hpp"
#include "engine/portable_math.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unordered_set>

#include "engine/dict_format.hpp"
#include "engine/utf8.hpp"

namespace morvik {

void Morvik::append_record(std::string_view word, std::uint64_t freq, std::string_view tag) {
    if (records_.size() >= kMaxRecords) {
        std::fputs("fatal: the dictionary holds 2^31 words, the most it can\n", stderr);
        std::abort();
    }
    if (word.size() > UINT32_MAX || tag.size() > UINT32_MAX) {
        std::fputs("fatal: a dictionary word or tag of 4 GiB or more\n", stderr);
        std::abort();
    }
    records_.append(word, freq, tag);
    log_freqs_.push_back(math::ln(static_cast<double>(freq)));
}

void Morvik::insert_record(std::string_view word, std::uint64_t freq, std::string_view tag) {
    append_record(word, freq, tag);
    trie_.store(word, static_cast<std::int32_t>(records_.size() - 1));
}

void Morvik::add_to_trie(std::size_t first_new) {
    const std::size_t added = records_.size() - first_new;
    // A few words join the trie where it stands; many, or a new trie, call
    // for a build of the whole.
    if (first_new > 0 && added * 8 < first_new) {
        for (std::size_t i = first_new; i < records_.size(); ++i) {
            trie_.store(records_.word(i), static_cast<std::int32_t>(i));
        }
        return;
    }
    std::vector<std::pair<std::string_view, std::int32_t>> keys;
    keys.reserve(records_.size());
    for (std::size_t i = 0; i < records_.size(); ++i) {
        keys.emplace_back(records_.word(i), static_cast<std::int32_t>(i));
    }
    // Dictionary files are usually sorted already; checking is far cheaper
    // than sorting again.
    if (!std::is_sorted(keys.begin(), keys.end())) std::sort(keys.begin(), keys.end());
    trie_.build(keys);
}

void Morvik::set_freq(std::size_t index, std::uint64_t freq) {
    records_.set_freq(index, freq);
    log_freqs_[index] = math::ln(static_cast<double>(freq));
}

std::variant<Morvik, Error> Morvik::with_dict(LineSource& source) {
    Morvik m;
    if (auto err = m.load_dict(source)) return std::move(*err);
    return m;
}

namespace {

// Records added by the load in progress, found by their word. Keys are
// record indices so that the set survives the growth of the record list.
struct FreshWords {
    const RecordStore* records;

    struct Hash {
        using is_transparent = void;
        const RecordStore* records;
        std::size_t operator()(std::string_view w) const { return std::hash<std::string_view>{}(w); }
        std::size_t operator()(std::size_t i) const { return (*this)(records->word(i)); }
    };
    struct Equal {
        using is_transparent = void;
        const RecordStore* records;
        std::string_view word(std::string_view w) const { return w; }
        std::string_view word(std::size_t i) const { return records->word(i); }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const { return word(a) == word(b); }
    };
};

}  // namespace

std::optional<Error> Morvik::load_dict(LineSource& source) {
    longest_word_len_ = 0;
    total_ = 0;
    // New words go into the trie together once the text has been read: one
    // build is much faster than inserting them one by one.
    const std::size_t first_new = records_.size();
    std::unordered_set<std::size_t, FreshWords::Hash, FreshWords::Equal> fresh(
        64, FreshWords::Hash{&records_}, FreshWords::Equal{&records_});
    auto finish = [&] {
        if (records_.size() > first_new) add_to_trie(first_new);
    };

    std::string line, parse_error;
    IoError io;
    DictEntry entry;
    for (;;) {
        const LineSource::Read r = source.read_line(line, io);
        if (r == LineSource::Read::End) break;
        if (r == LineSource::Read::Failed) {
            finish();
            return Error::io(std::move(io));
        }
        if (!utf8::validate(line).ok) {
            finish();
            return Error::io(IoError::invalid_utf8());
        }
        const LineParse parsed = parse_dict_line(line, entry, parse_error);
        if (parsed == LineParse::Blank) continue;
        if (parsed == LineParse::BadFrequency) {
            finish();
            return Error::invalid_dict_entry(parse_error);
        }
        const std::uint64_t chars = utf8::count_chars(entry.word);
        if (chars > longest_word_len_) longest_word_len_ = chars;
        if (const auto known = lookup(entry.word)) {
            set_freq(*known, entry.freq);
        } else if (const auto it = fresh.find(entry.word); it != fresh.end()) {
            set_freq(*it, entry.freq);
        } else {
            append_record(entry.word, entry.freq, entry.tag);
            fresh.insert(records_.size() - 1);
        }
    }
    finish();
    total_ = records_.freq_sum();
    return std::nullopt;
}

}  // namespace morvik
