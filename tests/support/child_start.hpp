#pragma once
// The child's side of starting a program, between fork and exec: a session
// of its own (so without a terminal given it has no controlling terminal,
// as in CI), the signals tests send or cause at their default actions
// whatever the test runner inherited, its standard handles, working
// directory, limits and user.

#include "support/run_options.hpp"

namespace zolt::testing {

// What the child makes its standard handles, prepared before the fork.
struct ChildHandles {
    const char* terminal = nullptr;  // opened as the controlling terminal, standard input and output
    int input = -1;                  // -1: closed
    int output = -1;                 // -1: closed
    int errors = -1;
};

// Runs in the child after fork: async-signal-safe calls only. Execs
// argv[0], or ends with status 126 when the child could not be arranged
// and 127 when the exec failed.
[[noreturn]] void start_child(char** argv, char** envp, const ChildHandles& handles, const char* directory,
                              const RunOptions& options);

}  // namespace zolt::testing
