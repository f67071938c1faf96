#pragma once
// Runs a program as a child process for whole-program tests: standard input
// given as bytes, a file, or closed; standard output and standard error
// captured; a working directory, environment changes, a file size limit and
// an unprivileged user; and a time limit after which the child is killed.
// The child starts a session of its own, so it never has a controlling
// terminal, as in CI.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace zolt::testing {

struct StandardInput {
    enum class Kind { Bytes, File, Closed };
    Kind kind = Kind::Bytes;
    std::string bytes;           // Kind::Bytes: written through a pipe, then closed
    std::filesystem::path file;  // Kind::File: opened for reading

    static StandardInput of(std::string bytes) { return {Kind::Bytes, std::move(bytes), {}}; }
    static StandardInput from_file(std::filesystem::path file) { return {Kind::File, {}, std::move(file)}; }
    static StandardInput closed() { return {Kind::Closed, {}, {}}; }
};

struct RunOptions {
    std::vector<std::string> arguments;  // after the program's own name
    StandardInput input;
    std::filesystem::path working_directory;  // empty: the test's own
    // Variables to set, or with nullopt to remove, in the inherited environment.
    std::map<std::string, std::optional<std::string>> environment;
    std::optional<unsigned long> file_size_limit;  // RLIMIT_FSIZE in bytes
    std::optional<uid_t> user;                     // run as this user (and group) id
    std::chrono::milliseconds time_limit{60'000};
    bool output_closed = false;  // nobody reads standard output: writes to it fail
};

struct RunResult {
    std::string output;        // standard output, byte for byte
    std::string error_output;  // standard error
    std::optional<int> status;  // the exit status; nullopt when a signal ended it
    int signal = 0;             // the signal that ended it, 0 if none
    bool timed_out = false;     // killed at the time limit
};

RunResult run_program(const std::filesystem::path& program, const RunOptions& options = {});

// The built zolt executable.
RunResult run_zolt(const RunOptions& options = {});

// "status 0", "killed by signal 9 after the time limit", ... with the
// standard error output, for failure messages.
std::string describe(const RunResult& result);

// The report's address digits (" at address 1A2B:3C4D") replaced by
// XXXX:XXXX; only upper-case hexadecimal digits are recognised.
std::string mask_addresses(std::string text);

// Bytes shown with C escapes (\r, \n, \f, \xNN), for readable failures.
std::string escaped(std::string_view bytes);

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes away.
struct TemporaryDirectory {
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    std::filesystem::path path;
};

std::string read_file(const std::filesystem::path& file);
void write_file(const std::filesystem::path& file, std::string_view bytes);
// The names in a directory, sorted.
std::vector<std::string> directory_names(const std::filesystem::path& directory);

}  // namespace zolt::testing
