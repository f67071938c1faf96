#pragma once
// The undo of every set-up step that changes the process or its terminal,
// kept on one stack and run in reverse order on every end: a normal end, an
// error report, a break, and the fatal signals. The steps are plain data so
// that a signal handler can run them with async-signal-safe calls only.

#include <termios.h>

#include <cstddef>
#include <string_view>

namespace zolt::platform {

// Undo steps, each pushed before the step it undoes is taken (undoing a step
// not yet taken does no harm).
void push_undo_write(int fd, std::string_view bytes);  // at most 32 bytes
void push_undo_modes(int fd, const termios& modes);    // tcsetattr back
void push_undo_close(int fd);

// Sets the signal's action to `handler`, the action it replaces kept for the
// undo, both in one call. With `unless_ignored`, a signal found ignored (as
// under nohup) stays ignored; whether the handler was set.
bool set_signal_action(int signal_number, void (*handler)(int), bool unless_ignored = false);

// Ignores the signal, its present action kept for the undo.
void ignore_signal(int signal_number);

// The ending signals, every one whose default action ends the process
// (SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
// SIGXCPU, SIGPWR, SIGSYS, SIGTRAP, SIGIO, SIGSTKFLT; each unless ignored
// when the program starts), and the crash signals SIGSEGV, SIGABRT, SIGBUS,
// SIGFPE, SIGILL. A crash signal, or a second ending signal, restores the
// terminal at once, gives the signal its earlier action back and raises it
// again, so the process ends by it (a shell reports status 128 + its
// number). The first ending signal is only recorded, and wakes whatever
// waits on ending_signal_fd(): the waits then throw Terminated, so the
// program closes its channel first. Each action is set and the one it
// replaces kept in one call.
void handle_fatal_signals();

// The ending signal recorded, or 0.
int pending_ending_signal();
// Readable once an ending signal has come: waits poll it beside their own.
int ending_signal_fd();
// Throws Terminated when an ending signal has come.
void throw_if_ending_signal();

// Around a call that can block in the kernel with no poll(2) beside the
// wake-up (a write to a device or pipe, a drain of a terminal's output),
// each begin matched by an end once the call has returned. Should the call
// block once an ending signal is recorded, before the begin or at any time
// after it (even just before the call blocks), it is interrupted (EINTR)
// within a few milliseconds: a repeating timer sends it a signal that does
// nothing, until the end.
void begin_blocking_call();
void end_blocking_call();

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
// without waiting, and its modes), as the process's handles and signal
// actions go with it. The stack is empty afterwards. Async-signal-safe.
void restore_terminal_for_exit();

// Restores the terminal for the exit, gives the signal its earlier action
// back and ends the process by it (128 + its number should the action be to
// go on). Async-signal-safe.
[[noreturn]] void end_by_signal_now(int signal_number);

}  // namespace zolt::platform
