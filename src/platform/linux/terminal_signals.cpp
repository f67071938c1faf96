#include "platform/linux/terminal_signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "platform/linux/descriptors.hpp"
#include "platform/linux/exit_stack.hpp"

namespace zolt::platform {

namespace {

volatile std::sig_atomic_t resumed = 0;
volatile std::sig_atomic_t resized = 0;
int wake_pipe[2] = {-1, -1};

constexpr std::array<int, 3> stop_signals = {SIGTSTP, SIGTTIN, SIGTTOU};

void wake() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_pipe[1], &byte, 1);
}

// The terminal as it was found, then the stop itself: the signal's default
// action, with the signal let through. A process group without a shell to
// continue it is not stopped by the kernel; either way the program goes on
// here and takes the terminal again at its next wait.
void on_stop_signal(int signal_number) {
    const int saved_errno = errno;
    restore_terminal_for_stop();
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction ours {};
    sigaction(signal_number, &stop, &ours);
    sigset_t just_this, before;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, &before);
    raise(signal_number);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    sigaction(signal_number, &ours, nullptr);
    resumed = 1;
    wake();
    errno = saved_errno;
}

void on_continue(int) {
    const int saved_errno = errno;
    resumed = 1;
    wake();
    errno = saved_errno;
}

void on_resize(int) {
    const int saved_errno = errno;
    resized = 1;
    wake();
    errno = saved_errno;
}

// Kept above the standard handles, which may be closed at start and must
// stay so.
bool open_wake_pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    for (int i = 0; i < 2; ++i) wake_pipe[i] = above_standard_handles(ends[i]);
    return wake_pipe[0] >= 0 && wake_pipe[1] >= 0;
}

}  // namespace

void handle_terminal_signals() {
    if (wake_pipe[0] < 0 && !open_wake_pipe()) return;
    for (int signal_number : stop_signals) set_signal_action(signal_number, on_stop_signal, true);
    set_signal_action(SIGCONT, on_continue);
    set_signal_action(SIGWINCH, on_resize);
}

int terminal_signal_fd() { return wake_pipe[0]; }

TerminalChanges take_terminal_changes() {
    // The flags first: a signal that comes after them is seen next time, as
    // its wake is still in the pipe or its flag still set.
    TerminalChanges changes;
    if (resumed) {
        resumed = 0;
        changes.resumed = true;
    }
    if (resized) {
        resized = 0;
        changes.resized = true;
    }
    char bytes[64];
    if (wake_pipe[0] >= 0)
        while (::read(wake_pipe[0], bytes, sizeof bytes) > 0) {
        }
    return changes;
}

}  // namespace zolt::platform
