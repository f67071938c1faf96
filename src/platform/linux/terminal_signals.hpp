#pragma once
// The terminal's signals. A stop (SIGTSTP from the shell, SIGTTIN or SIGTTOU
// for a program in the background) first gives the terminal back as it was
// found, then stops by that signal; SIGCONT and SIGWINCH are only recorded,
// and wake the waits, which take the terminal again and follow its new size
// (never inside a handler).

namespace zolt::platform {

// Catches the stop signals (those not ignored when the program starts: a
// shell without job control keeps them ignored), SIGCONT and SIGWINCH; each
// one's earlier action goes on the exit stack.
void handle_terminal_signals();

// Readable once SIGCONT or SIGWINCH has come; waits poll it beside their own.
int terminal_signal_fd();

struct TerminalChanges {
    bool resumed = false;  // the program went on after a stop
    bool resized = false;  // the terminal's size may have changed
};

// What came since the last call; empties terminal_signal_fd.
TerminalChanges take_terminal_changes();

}  // namespace zolt::platform
