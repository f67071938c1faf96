#pragma once
// The program as the session leader of a pseudo-terminal the test holds, as
// when a terminal window runs it directly: the terminal is its controlling
// terminal, standard input and output, and hanging the terminal up makes
// the kernel send it SIGHUP. The test is its parent and sees its exact end.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/child_process.hpp"
#include "support/pseudo_terminal.hpp"

namespace zolt::testing {

class PtySession {
  public:
    // An 80 x 25 terminal unless told otherwise; `hangup_ignored` starts the
    // program with SIGHUP ignored, as under nohup. `options` gives the rest
    // of the program's start (its terminal and SIGHUP are set here).
    PtySession(const std::filesystem::path& program, bool hangup_ignored, int columns = 80, int rows = 25,
               RunOptions options = {});
    // With the arguments and environment of `options`, whose terminal is this one.
    PtySession(const std::filesystem::path& program, RunOptions options, int columns = 80, int rows = 25);

    pid_t pid() const { return program_.pid(); }
    void type(std::string_view keys) { terminal_.type(keys); }
    // Reads the terminal until `text` has appeared in all it showed since
    // the last call, answering the program's cursor position request as a
    // terminal does; whether it appeared within the limit.
    bool wait_for_text(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(20));
    void hang_up() { terminal_.hang_up(); }
    std::optional<ChildEnd> wait_for_end(std::chrono::milliseconds limit) { return program_.wait_for_end(limit); }
    std::string error_output() { return program_.error_output(); }
    // The terminal itself: what it received, its modes, its flow of output.
    PseudoTerminal& terminal() { return terminal_; }

  private:
    PseudoTerminal terminal_;
    ChildProcess program_;  // ends first: killed and reaped before the terminal goes
    std::size_t shown_from_ = 0;
    std::size_t answered_to_ = 0;
};

}  // namespace zolt::testing
