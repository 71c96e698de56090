// Why a dictionary does not load, in words a user can act on, from the
// engine's own reading of the file: the line and word it names.
#include "dictionary_check.hpp"

#include <fstream>

#include <memory>
#include <variant>

#include "engine/dictionary/compiled_dict.hpp"
#include "engine/dictionary/compiled_file.hpp"
#include "engine/dictionary/dict_file_check.hpp"
#include "engine/dictionary/line_source.hpp"
#include "engine/morvik.hpp"
#include "engine/text/utf8.hpp"
#include "file_cause.hpp"
#include "utf8_path.hpp"

namespace morvik_cli {

namespace {

// Turns a failed dictionary load into one line of text, or none when no fault is found.
// find_load_fault first rules out a file that cannot be opened, then reads its first bytes: with
// the compiled magic the file goes to compiled_fault, otherwise to find_dictionary_fault, which
// rewords the engine's error for a text dictionary. path_fault stands apart and looks only at the
// bytes of the path.
constexpr std::string_view kRemake = "; run `morvik compile` on its text to remake it";

// The fault of a file that starts as a compiled dictionary, loaded as the
// library loads it.
std::optional<std::string> compiled_fault(const std::string& utf8_path, std::string_view head) {
    // Compared before loading, so that a file of another format gets both version numbers in its
    // message. When no version can be read, the load below judges the file.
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
    const std::optional<morvik::Error> error = morvik::dict_file_failure(utf8_path);
    if (!error) return std::nullopt;
    if (!error->line()) return error->display();
    // The two I/O faults reworded here are recognised by comparing messages with those the IoError
    // factories build, so a new wording there still matches. Anything else keeps the engine's own
    // text.
    std::string what;
    if (error->kind() == morvik::Error::Kind::InvalidDictEntry) {
        what = "the frequency of " + error->word().value_or("") +
               " is not a whole number from 0 to 18446744073709551615 (" + error->entry_message() + ")";
    } else if (error->io_error().message == morvik::IoError::line_too_long(morvik::kMaxDictLineBytes).message) {
        // The shift by 20 divides by 1048576, turning bytes into whole MiB.
        what = "longer than " + std::to_string(morvik::kMaxDictLineBytes >> 20) + " MiB";
    } else if (error->io_error().message == morvik::IoError::invalid_utf8().message) {
        what = "not valid UTF-8";
    } else {
        what = error->display();
    }
    return "line " + std::to_string(*error->line()) + ": " + what;
}

std::optional<std::string> find_load_fault(const std::string& utf8_path) {
    if (auto cause = unreadable_cause(utf8_path)) return cause;
    std::ifstream file(path_from_utf8(utf8_path), std::ios::binary);
    char head[morvik::compiled::kMagicSize + 4] = {};
    file.read(head, sizeof head);
    // Only the bytes really read count: a 3-byte file gives a view of length 3, so the zeros
    // filling the rest of head are not taken for content.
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
