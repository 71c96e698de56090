// A failure that ends the command: main prints "morvik: <message>" on
// standard error and exits with the status.
#pragma once

#include <stdexcept>
#include <string>

namespace morvik_cli {

class CliError : public std::runtime_error {
public:
    CliError(int exit_status, const std::string& message)
        : std::runtime_error(message), exit_status_(exit_status) {}

    int exit_status() const noexcept { return exit_status_; }

private:
    int exit_status_;
};

// A command line that cannot be understood; main adds the usage text.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace morvik_cli
