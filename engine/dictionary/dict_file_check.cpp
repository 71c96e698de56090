// Reading a dictionary text file once more to say why it failed.
#include "engine/dictionary/dict_file_check.hpp"

#include "engine/dictionary/dict_format.hpp"
#include "engine/dictionary/file_line_source.hpp"

namespace morvik {

std::optional<Error> dict_file_failure(const std::string& utf8_path) {
    IoError io;
    const auto source = FileLineSource::open(utf8_path, io);
    if (!source) return Error::io(std::move(io));
    std::string staged;
    return stage_dict(*source, staged);
}

}  // namespace morvik
