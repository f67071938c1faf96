#pragma once
// A program run as a child process to its end, for whole-program tests: the
// input's bytes written and then closed, standard output and standard error
// collected, the child killed at the time limit.

#include <filesystem>
#include <optional>
#include <string>

#include "support/run_options.hpp"

namespace zolt::testing {

struct RunResult {
    std::string output;         // standard output, byte for byte
    std::string error_output;   // standard error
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

}  // namespace zolt::testing
