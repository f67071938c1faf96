#pragma once
// The program's signals, all in one place, with one wake-up.
//
// An ending signal (every signal whose default action ends the process,
// the real-time ones among them, apart from the crashes, the ones the
// program ignores and the real-time signal it uses itself) is recorded, and
// the waits end: they throw Terminated, so the program closes its channel
// first. A second one, or one that comes before anything can wait, ends the
// process at once. A crash signal restores the terminal and ends the
// process by itself; the handlers run on a stack of their own, so a stack
// overflow is such a crash too. A stop (SIGTSTP, or SIGTTIN or SIGTTOU in the
// background) gives the terminal back as it was found, then stops; SIGCONT
// and SIGWINCH are only recorded, and the next wait for a key takes the
// terminal again and follows its new size (never inside a handler). SIGINT
// is ignored (Ctrl-C is a key), except while the terminal's keyboard is not
// read: then it is a break (handle_break_signal).
//
// Every handler writes to the one wake-up pipe; the flags say what came.
// A wait polls the pipe beside its own descriptor (wait_beside_signals),
// which empties it, so the flags are the only record of what came.

namespace zolt::platform {

// Ignores SIGINT (the break is Ctrl-C read as a key), SIGPIPE (console
// writes never fail) and SIGXFSZ (a file size limit gives a short write),
// and handles the ending signals (each unless ignored when the program
// starts, as under nohup) and the crash signals. Each earlier action is
// kept, for the end by a signal and for restore_signal_actions. False when
// the wake-up cannot be made (no free handle): then no wait can end on a
// signal, and the program must not go on.
[[nodiscard]] bool handle_process_signals();

// Handles the stop signals (those not ignored at start: a shell without job
// control keeps them ignored), SIGCONT and SIGWINCH, for a program that has
// taken the terminal.
void handle_terminal_signals();

// For a terminal whose keyboard the program does not read (standard input
// redirected), so that Ctrl-C there is the terminal's signal, as for any
// program in a pipeline: SIGINT, unless ignored when the program started, is
// recorded as a break for the next wait for standard input to take
// (take_break). One that comes once the break is taken ends the program as
// an ending signal does.
void handle_break_signal();
// Whether a break came that was not taken yet; takes it.
bool take_break();

// Every signal's earlier action back, for a host that ends before the
// process does.
void restore_signal_actions();

// The ending signal recorded, or 0: whether the program is ending.
int ending_signal();
// Throws Terminated once an ending signal has come.
void throw_if_ending();

// poll(2) for `events` on `fd` beside the wake-up, up to timeout_ms (-1: no
// limit, 0: not at all; never once told to end); the events that came on fd
// (0 when a signal or the timeout ended the wait; POLLERR when poll(2)
// itself failed, for the caller's own call on fd to tell why). The caller
// then asks ending_signal() or take_terminal_changes() what came.
short wait_beside_signals(int fd, short events, int timeout_ms);

struct TerminalChanges {
    bool resumed = false;  // the program went on after a stop
    bool resized = false;  // the terminal's size may have changed
};

// Whether SIGCONT or SIGWINCH came since the last take_terminal_changes.
bool terminal_changed();
// Whether the program went on after a stop since then.
bool terminal_resumed();
// What came since the last call.
TerminalChanges take_terminal_changes();

// Around a call that can block in the kernel with no poll(2) beside the
// wake-up (a write to a device or pipe, a drain of a terminal's output),
// each begin matched by an end once the call has returned. Should the call
// block once an ending signal is recorded, before the begin or at any time
// after it (even just before the call blocks), it is interrupted (EINTR)
// within a few milliseconds: a repeating timer sends it a signal that does
// nothing, until the end.
void begin_blocking_call();
void end_blocking_call();

// Around a file system call that can wait in the kernel for a file system
// that stopped answering (stat, lstat, opendir and readdir, open, fstat,
// flock, ftruncate, write, close, getcwd), each begin matched by an end; they
// nest, and keep errno. An ending signal that comes meanwhile is recorded as
// ever, and should the call still be in progress a second later, the
// terminal is restored and the process ends by the signal's default action,
// the one thing that ends such a wait (a thread apart takes the ending
// signals meanwhile). The same holds for a call that begins once the
// program has been told to end.
void begin_file_system_call();
void end_file_system_call();

// The file system calls of a scope, marked as above.
struct FileSystemCall {
    FileSystemCall() { begin_file_system_call(); }
    ~FileSystemCall() { end_file_system_call(); }
    FileSystemCall(const FileSystemCall&) = delete;
    FileSystemCall& operator=(const FileSystemCall&) = delete;
};

// Restores the terminal for the exit, gives the signal its earlier action
// back and ends the process by it (128 + its number should the action be to
// go on). Async-signal-safe.
[[noreturn]] void end_by_signal_now(int signal_number);

}  // namespace zolt::platform
