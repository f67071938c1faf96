#pragma once
// What the program sets on the terminal for its run, and what gives it back,
// side by side: the text window's scroll region and autowrap off, the keys'
// application forms and Alt as Esc, and at the end the cursor's look as the
// terminal said it was.

#include <optional>
#include <string>

#include "platform/host.hpp"

namespace zolt::platform {

// What the terminal answered to the start-up questions.
struct TerminalAnswers {
    std::optional<Position> cursor;     // where its cursor stood
    std::optional<int> cursor_style;    // DECSCUSR's number; -1: the terminal's default
    std::optional<int> meta_sends_esc;  // DECRQM's setting of mode 1036
};

// The scroll region of the text window, rows 1 to rows - 1; none for a
// window of one row, which a terminal's region cannot hold.
std::string window_region(int rows);

// The set-up for the run: the window's scroll region, autowrap off, the
// cursor and keypad keys in their application forms (as terminfo's smkx),
// and Alt sending Esc before the key (xterm's metaSendsEscape).
std::string terminal_setup(int rows);

// Puts the set-up's undo on the exit stack, to run in reverse: the region
// and autowrap (the cursor saved and put back, as resetting the region moves
// it home), the keys, then the cursor's look, each as the answers say they
// were.
void push_setup_undo(int fd, const TerminalAnswers& answers);

}  // namespace zolt::platform
