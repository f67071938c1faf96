/*
 * Starts a program on a pseudo-terminal and waits for text it shows there. Waiting reads into the
 * terminal's received text and searches that, with shown_from_ and answered_to_ marking how far
 * matches and cursor requests have been dealt with.
 */
#include "support/pty_session.hpp"

#include <utility>

namespace zolt::testing {
namespace {

constexpr std::string_view cursor_request = "\x1b[6n";

RunOptions on_terminal(const PseudoTerminal& terminal, RunOptions options) {
    options.terminal = terminal.device_path();
    return options;
}

RunOptions with_hangup(bool hangup_ignored, RunOptions options) {
    options.hangup_ignored = hangup_ignored;
    return options;
}

}  // namespace

PtySession::PtySession(const std::filesystem::path& program, bool hangup_ignored, int columns, int rows,
                       RunOptions options)
    : PtySession(program, with_hangup(hangup_ignored, std::move(options)), columns, rows) {}

// The terminal is built first, by member order, because the program's options need its path.
PtySession::PtySession(const std::filesystem::path& program, RunOptions options, int columns, int rows)
    : terminal_(PseudoTerminal::Mode::AsOpened, columns, rows),
      program_(program, on_terminal(terminal_, std::move(options))) {}

bool PtySession::wait_for_text(std::string_view text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const std::string& shown = terminal_.received();
    std::size_t found;
    while ((found = shown.find(text, shown_from_)) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        if (terminal_.read(4096, left).empty()) continue;
        // Searching the received text, not just this read, finds a request split between two
        // reads; moving answered_to_ past it keeps it from being answered twice.
        const std::size_t request = shown.find(cursor_request, answered_to_);
        if (request != std::string::npos) {
            terminal_.type("\x1b[1;1R");
            answered_to_ = request + cursor_request.size();
        }
    }
    // The next wait starts behind this match: in "ok ok" a first wait for "ok" leaves 2 here, and
    // a second finds the one at 3.
    shown_from_ = found + text.size();
    return true;
}

}  // namespace zolt::testing
