#pragma once
// How a test starts a program as a child process: standard input given as
// bytes, a file, or closed; standard output captured, unread or closed; or a
// terminal as its controlling terminal. A working directory, environment
// changes, limits (file size, stack, address space) and an unprivileged user
// can be given.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace zolt::testing {

struct StandardInput {
    enum class Kind { Bytes, File, Closed };
    Kind kind = Kind::Bytes;
    std::string bytes;           // Kind::Bytes: written through a pipe
    std::filesystem::path file;  // Kind::File: opened for reading

    static StandardInput of(std::string bytes) { return {Kind::Bytes, std::move(bytes), {}}; }
    static StandardInput from_file(std::filesystem::path file) { return {Kind::File, {}, std::move(file)}; }
    static StandardInput closed() { return {Kind::Closed, {}, {}}; }
};

enum class StandardOutput {
    Captured,
    Unread,  // a pipe nobody reads ("| true"): writes to it fail
    Closed,  // no standard output at all (">&-")
};

struct RunOptions {
    std::vector<std::string> arguments;  // after the program's own name
    StandardInput input;
    StandardOutput output = StandardOutput::Captured;
    // A terminal's path: the child's controlling terminal and its standard
    // input and output, which `input` and `output` then do not give.
    std::filesystem::path terminal;
    std::filesystem::path working_directory;  // empty: the test's own
    // Variables to set, or with nullopt to remove, in the inherited environment.
    std::map<std::string, std::optional<std::string>> environment;
    std::optional<unsigned long> file_size_limit;  // RLIMIT_FSIZE in bytes
    std::optional<unsigned long> handle_limit;     // RLIMIT_NOFILE: handle numbers below it, as `ulimit -n` sets
    std::optional<unsigned long> stack_limit;      // RLIMIT_STACK in bytes
    std::optional<unsigned long> memory_limit;     // RLIMIT_AS (the address space) in bytes
    std::optional<uid_t> user;                     // run as this user (and group) id
    bool hangup_ignored = false;                   // SIGHUP ignored, as under nohup
    // run_program kills the child after this; a ChildProcess gives up
    // writing its input after it.
    std::chrono::milliseconds time_limit{60'000};
};

}  // namespace zolt::testing
