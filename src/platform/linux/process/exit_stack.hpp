#pragma once
// The undo of every set-up step that changes the terminal, kept on one stack
// and run in reverse order on every end: a normal end, an error report, a
// break, and the fatal signals. The steps are plain data so that a signal
// handler can run them with async-signal-safe calls only.

#include <termios.h>

#include <cstddef>
#include <string_view>

namespace zolt::platform {

// Undo steps, each pushed before the step it undoes is taken (undoing a step
// not yet taken does no harm).
void push_undo_write(int fd, std::string_view bytes);  // at most 32 bytes
void push_undo_modes(int fd, const termios& modes);    // tcsetattr back
void push_undo_close(int fd);

// Runs the steps that give the terminal back (its writes and modes), the
// last pushed first, and keeps them on the stack: for a stop, after which
// the program takes the terminal again. Async-signal-safe.
void restore_terminal_for_stop();

// How many steps are on the stack, and running the steps above a mark (the
// last pushed first). Each step leaves the stack before it runs, so a signal
// that comes meanwhile runs only what is left.
std::size_t exit_stack_size();
void unwind_exit_stack(std::size_t mark = 0);

// The end of the process: only the terminal's steps run (its bytes, written
// without waiting, and its modes), as the process's handles go with it. The
// stack is empty afterwards. Async-signal-safe.
void restore_terminal_for_exit();

}  // namespace zolt::platform
