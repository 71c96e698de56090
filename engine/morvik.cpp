#include "engine/morvik.hpp"

#include <cmath>

#include "engine/dict_format.hpp"
#include "engine/utf8.hpp"

namespace morvik {

void Morvik::insert_record(std::string_view word, std::uint64_t freq, std::string_view tag) {
    const auto index = static_cast<std::int32_t>(records_.size());
    records_.push_back(Record{std::string(word), freq, std::string(tag)});
    log_freqs_.push_back(std::log(static_cast<double>(freq)));
    trie_.store(word, index);
}

void Morvik::set_freq(std::size_t index, std::uint64_t freq) {
    records_[index].freq = freq;
    log_freqs_[index] = std::log(static_cast<double>(freq));
}

std::variant<Morvik, Error> Morvik::with_dict(LineSource& source) {
    Morvik m;
    if (auto err = m.load_dict(source)) return std::move(*err);
    return m;
}

std::optional<Error> Morvik::load_dict(LineSource& source) {
    longest_word_len_ = 0;
    total_ = 0;
    std::string line, parse_error;
    IoError io;
    DictEntry entry;
    for (;;) {
        const LineSource::Read r = source.read_line(line, io);
        if (r == LineSource::Read::End) break;
        if (r == LineSource::Read::Failed) return Error::io(std::move(io));
        if (!utf8::validate(line).ok) return Error::io(IoError::invalid_utf8());
        const LineParse parsed = parse_dict_line(line, entry, parse_error);
        if (parsed == LineParse::Blank) continue;
        if (parsed == LineParse::BadFrequency) return Error::invalid_dict_entry(parse_error);
        const std::uint64_t chars = utf8::count_chars(entry.word);
        if (chars > longest_word_len_) longest_word_len_ = chars;
        if (const auto found = lookup(entry.word)) {
            set_freq(*found, entry.freq);
        } else {
            insert_record(entry.word, entry.freq, entry.tag);
        }
    }
    std::uint64_t sum = 0;
    for (const Record& r : records_) sum += r.freq;  // wraps modulo 2^64
    total_ = sum;
    return std::nullopt;
}

}  // namespace morvik
