#pragma once
// The controlling terminal for the run, as display and keyboard. One owner
// holds all that the program changes on it: its modes, the display's size and
// set-up, and the undo of each step on the exit stack. The display and the
// keyboard get what they need of it when they are made; a wait for a key (or
// for standard input, while the keyboard is not read) has it follow a stop
// and a change of its size.

#include <termios.h>

#include <memory>
#include <optional>

#include "platform/host.hpp"
#include "platform/linux/process/standard_streams.hpp"
#include "platform/linux/terminal/terminal_display.hpp"
#include "platform/linux/terminal/terminal_keyboard.hpp"

namespace zolt::platform {

// The terminal the program would use, opened.
struct OpenedTerminal {
    int fd = -1;
    // A terminal on a standard handle, standing in for a controlling
    // terminal that cannot be opened (a sandbox, a chroot): a standard handle
    // on it is the console.
    bool stands_in = false;
    // A standard handle is a terminal, but no handle was free to open one:
    // the program cannot run as it should.
    bool lacks_handle = false;
};

// /dev/tty, opened non-blocking, as this open is the program's own: a
// terminal that stops taking output makes the program wait in poll(2), where
// a signal reaches it, and the restore on the way out never waits. Without
// one that can be opened, a copy of the terminal standard output or standard
// input is.
OpenedTerminal open_terminal(int input_fd, int output_fd);

struct Terminal {
    // Takes the terminal, which `fd` is open on with the modes `found`:
    // modes for the run (with the signal keys unless `keyboard_read`), the
    // size, the answers to the start-up questions, and the set-up sent with
    // the display's first flush, each with its undo on the exit stack first.
    Terminal(int fd, const termios& found, bool keyboard_read, LinuxStreams& streams);
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // After a stop the terminal is the program's again: its modes for the
    // run, and the display's set-up and cursor sent again. In the background
    // the modes cannot be set: the terminal's SIGTTOU stops the program again
    // until it is in the foreground. A new size goes to the display. Whether
    // the display changed, and so is to be drawn again.
    bool follow_changes();

    int fd;
    termios modes;                  // for the run
    std::optional<Position> start;  // where the cursor stood at start, on the display
    TerminalDisplay display;
    TerminalKeyboard keyboard;
};

// The terminal set up for the run, when standard output or standard input
// is the console; nullptr otherwise (a run with neither on the terminal, a
// batch job maybe in the background, leaves the terminal alone). Takes the
// opened terminal's descriptor, which it closes when it does not use it.
std::unique_ptr<Terminal> start_terminal(const OpenedTerminal& opened, LinuxStreams& streams);

}  // namespace zolt::platform
