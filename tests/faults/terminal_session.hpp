// The program as the session leader of a pseudo-terminal the test holds,
// as when a terminal window runs it directly: the terminal is its
// controlling terminal, standard input and output, and closing the master
// hangs the terminal up under it, so the kernel sends it SIGHUP. The test
// is its parent and sees its exact end.

#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "faults/child_process.hpp"

namespace zolt::testing {

class TerminalSession {
public:
    // An 80 x 25 terminal; `hangup_ignored` starts the program with SIGHUP
    // ignored, as under nohup.
    TerminalSession(const std::filesystem::path& program, bool hangup_ignored);
    ~TerminalSession();  // kills and reaps a program still running
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    pid_t pid() const { return pid_; }
    void type(std::string_view keys);
    // Reads the terminal until `text` has appeared in all it showed since
    // the last call, answering the program's cursor position request;
    // whether it appeared within the limit.
    bool wait_for_text(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(20));
    void hang_up();  // closes the master
    std::optional<ChildEnd> wait_for_end(std::chrono::milliseconds limit);
    std::string error_output();

private:
    pid_t pid_ = -1;
    int master_ = -1;
    int errors_ = -1;
    std::string shown_;
    std::string error_bytes_;
    std::optional<ChildEnd> end_;
};

}  // namespace zolt::testing
