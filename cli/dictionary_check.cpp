// Reading a dictionary text line by line to name the first entry that does
// not load, and what is wrong with it.
#include "dictionary_check.hpp"

#include <fstream>

#include <memory>
#include <variant>

#include "engine/dictionary/compiled_dict.hpp"
#include "engine/dictionary/compiled_file.hpp"
#include "engine/dictionary/dict_format.hpp"
#include "engine/morvik.hpp"
#include "engine/text/utf8.hpp"
#include "file_cause.hpp"
#include "utf8_path.hpp"

namespace morvik_cli {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kChunkSize = 64 * 1024;
// The longest dictionary line the loader takes: far above any real entry,
// so a longer one is a damaged or wrong file. It also bounds what this
// check holds in memory.
constexpr std::size_t kLongestLine = std::size_t{4} << 20;

std::string line_fault(std::uint64_t number, const std::string& what) {
    return "line " + std::to_string(number) + ": " + what;
}

constexpr std::string_view kRemake = "; run `morvik compile` on its text to remake it";

// The fault of a file that starts as a compiled dictionary, loaded as the
// library loads it.
std::optional<std::string> compiled_fault(const std::string& utf8_path, std::string_view head) {
    const auto version = morvik::compiled::version_of(head);
    if (version && *version != morvik::compiled::kFormatVersion) {
        return "a compiled dictionary of format version " + std::to_string(*version) + ", this morvik reads version " +
               std::to_string(morvik::compiled::kFormatVersion) + std::string(kRemake);
    }
    morvik::IoError io;
    std::shared_ptr<const morvik::CompiledFile> file = morvik::CompiledFile::open(utf8_path, io);
    if (!file) return io.message;
    auto loaded = morvik::Morvik::from_compiled(std::move(file));
    if (auto* error = std::get_if<morvik::Error>(&loaded)) return error->display() + std::string(kRemake);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> find_dictionary_fault(const std::string& utf8_path) {
    std::ifstream file(path_from_utf8(utf8_path), std::ios::binary);
    if (!file) return "cannot be read";
    std::string parse_error;
    morvik::DictEntry entry{};
    std::uint64_t number = 0;
    const auto check_line = [&](std::string_view text) -> std::optional<std::string> {
        ++number;
        if (number == 1 && text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
        const morvik::utf8::Validation check = morvik::utf8::validate(text);
        if (!check.ok) return line_fault(number, "not valid UTF-8 (" + morvik::utf8::describe(check) + ")");
        if (morvik::parse_dict_line(text, entry, parse_error) == morvik::LineParse::BadFrequency) {
            return line_fault(number, "the frequency of " + std::string(entry.word) +
                                          " is not a whole number from 0 to 18446744073709551615 (" +
                                          parse_error + ")");
        }
        return std::nullopt;
    };

    const auto too_long = [&] {
        return line_fault(number + 1, "longer than " + std::to_string(kLongestLine >> 20) + " MiB");
    };

    std::string pending;  // the start of a line that goes on in the next chunk
    std::string chunk(kChunkSize, '\0');
    while (file) {
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        std::string_view got(chunk.data(), static_cast<std::size_t>(file.gcount()));
        while (!got.empty()) {
            const std::size_t newline = got.find('\n');
            if (newline == std::string_view::npos) {
                pending.append(got);
                if (pending.size() > kLongestLine) return too_long();
                break;
            }
            std::optional<std::string> fault;
            if (pending.empty()) {
                fault = check_line(got.substr(0, newline));
            } else {
                pending.append(got.substr(0, newline));
                if (pending.size() > kLongestLine) return too_long();
                fault = check_line(pending);
                pending.clear();
            }
            if (fault) return fault;
            got.remove_prefix(newline + 1);
        }
    }
    if (file.bad()) return "cannot be read to the end";
    if (!pending.empty()) return check_line(pending);
    return std::nullopt;
}

std::optional<std::string> find_load_fault(const std::string& utf8_path) {
    if (auto cause = unreadable_cause(utf8_path)) return cause;
    std::ifstream file(path_from_utf8(utf8_path), std::ios::binary);
    char head[morvik::compiled::kMagicSize + 4] = {};
    file.read(head, sizeof head);
    const std::string_view got(head, static_cast<std::size_t>(file.gcount()));
    if (morvik::compiled::has_magic(got)) return compiled_fault(utf8_path, got);
    return find_dictionary_fault(utf8_path);
}

std::optional<std::string> path_fault(const std::string& path) {
    const morvik::utf8::Validation check = morvik::utf8::validate(path);
    if (check.ok) return std::nullopt;
    return "not valid UTF-8 (" + morvik::utf8::describe(check) + ")";
}

}  // namespace morvik_cli
