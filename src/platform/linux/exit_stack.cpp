#include "platform/linux/exit_stack.hpp"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace zolt::platform {

namespace {

struct UndoStep {
    enum class Kind { Write, Modes, Close, Signal };
    Kind kind;
    int fd;
    termios modes;
    char bytes[32];
    std::size_t length;
    int signal_number;
    struct sigaction action;
};

std::array<UndoStep, 24> steps;
// Read by the signal handler: a step is complete before it is counted.
volatile std::sig_atomic_t step_count = 0;

constexpr std::array<int, 3> ending_signals = {SIGTERM, SIGHUP, SIGQUIT};
constexpr std::array<int, 5> crash_signals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

UndoStep& new_step(UndoStep::Kind kind) {
    if (step_count == static_cast<std::sig_atomic_t>(steps.size())) throw std::logic_error("exit stack full");
    UndoStep& step = steps[step_count];
    step = {};
    step.kind = kind;
    return step;
}

// Counts the step new_step gave out, now complete.
void commit_step() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    step_count = step_count + 1;
}

// Async-signal-safe: write, tcsetattr, close and sigaction only.
void run(const UndoStep& step) {
    switch (step.kind) {
        case UndoStep::Kind::Write: {
            std::size_t done = 0;
            while (done < step.length) {
                const ssize_t n = ::write(step.fd, step.bytes + done, step.length - done);
                if (n > 0)
                    done += static_cast<std::size_t>(n);
                else if (n < 0 && errno == EINTR)
                    continue;
                else
                    break;
            }
            break;
        }
        case UndoStep::Kind::Modes: tcsetattr(step.fd, TCSANOW, &step.modes); break;
        case UndoStep::Kind::Close: ::close(step.fd); break;
        case UndoStep::Kind::Signal: sigaction(step.signal_number, &step.action, nullptr); break;
    }
}

void on_fatal_signal(int signal_number) {
    const int saved_errno = errno;
    unwind_exit_stack(0);
    raise(signal_number);  // delivered with the earlier action once this handler returns
    errno = saved_errno;
}

void catch_signal(int signal_number) {
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    push_undo_signal(signal_number);
    sigaction(signal_number, &action, nullptr);
}

}  // namespace

void push_undo_write(int fd, std::string_view bytes) {
    if (bytes.size() > sizeof(UndoStep::bytes)) throw std::logic_error("undo bytes too long");
    UndoStep& step = new_step(UndoStep::Kind::Write);
    step.fd = fd;
    std::memcpy(step.bytes, bytes.data(), bytes.size());
    step.length = bytes.size();
    commit_step();
}

void push_undo_modes(int fd, const termios& modes) {
    UndoStep& step = new_step(UndoStep::Kind::Modes);
    step.fd = fd;
    step.modes = modes;
    commit_step();
}

void push_undo_close(int fd) {
    UndoStep& step = new_step(UndoStep::Kind::Close);
    step.fd = fd;
    commit_step();
}

void push_undo_signal(int signal_number) {
    UndoStep& step = new_step(UndoStep::Kind::Signal);
    step.signal_number = signal_number;
    sigaction(signal_number, nullptr, &step.action);
    commit_step();
}

void ignore_signal(int signal_number) {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    push_undo_signal(signal_number);
    sigaction(signal_number, &action, nullptr);
}

void handle_fatal_signals() {
    for (int signal_number : ending_signals) {
        struct sigaction present {};
        sigaction(signal_number, nullptr, &present);
        // An ending signal ignored from the start (nohup) stays ignored.
        if (present.sa_handler != SIG_IGN) catch_signal(signal_number);
    }
    for (int signal_number : crash_signals) catch_signal(signal_number);
}

std::size_t exit_stack_size() { return static_cast<std::size_t>(step_count); }

void unwind_exit_stack(std::size_t mark) {
    while (static_cast<std::size_t>(step_count) > mark) {
        const std::sig_atomic_t top = step_count - 1;
        step_count = top;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        run(steps[top]);
    }
}

}  // namespace zolt::platform
