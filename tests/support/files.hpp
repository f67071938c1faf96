#pragma once
// Temporary directories and whole files, for tests that leave real files
// behind them; the programs on PATH and shell scripts that tests write.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zolt::testing {

// A fresh directory under the system's temporary directory, readable by
// every user (a test may run a program as another), removed with everything
// in it when the object goes away.
struct TemporaryDirectory {
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    std::filesystem::path path;
};

// A temporary directory that is the working directory while it lives.
struct WorkingDirectory {
    WorkingDirectory();
    ~WorkingDirectory();

    std::filesystem::path previous;
    TemporaryDirectory temporary;
    const std::filesystem::path& path = temporary.path;
};

std::string read_file(const std::filesystem::path& file);
void write_file(const std::filesystem::path& file, std::string_view bytes);
// The names in a directory, sorted.
std::vector<std::string> directory_names(const std::filesystem::path& directory);

// The program's path on PATH; empty when it is not installed.
std::filesystem::path program_on_path(std::string_view name);
// Single quotes for the shell, with any single quote inside spelled out.
std::string shell_quoted(std::string_view text);

}  // namespace zolt::testing
