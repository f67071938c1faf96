#include "platform/linux/exit_stack.hpp"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include "platform/host.hpp"
#include "platform/linux/descriptors.hpp"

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

std::array<UndoStep, 48> steps;
// Read by the signal handler: a step is complete before it is counted.
volatile std::sig_atomic_t step_count = 0;

// Every signal whose default action ends the process, apart from the
// crashes and the ones the program ignores.
constexpr std::array ending_signals = {SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                       SIGPROF, SIGXCPU, SIGPWR,  SIGSYS,  SIGTRAP, SIGIO,   SIGSTKFLT};
constexpr std::array<int, 5> crash_signals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

UndoStep& new_step(UndoStep::Kind kind) {
    if (step_count == static_cast<std::sig_atomic_t>(steps.size())) throw std::logic_error("exit stack full");
    UndoStep& step = steps[static_cast<std::size_t>(step_count)];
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

volatile std::sig_atomic_t ending_signal = 0;
int wake_pipe[2] = {-1, -1};

// A call that can block in the kernel with nothing beside it to wake it: a
// signal that comes after the call's last check of ending_signal but before
// it blocks would leave it blocked. While such a call runs and an ending
// signal is recorded, a timer sends the kick signal, again and again, and
// its handler, which does nothing, interrupts the call.
volatile std::sig_atomic_t in_blocking_call = 0;
bool have_kick_timer = false;
timer_t kick_timer;
constexpr long kick_interval_ns = 10'000'000;

void on_kick_signal(int) {}

// Async-signal-safe: timer_settime only.
void set_kicks(bool on) {
    if (!have_kick_timer) return;
    const timespec every = {0, on ? kick_interval_ns : 0};
    const itimerspec kicks = {every, every};
    timer_settime(kick_timer, 0, &kicks, nullptr);
}

// The timer that kicks a blocking call once the program is told to end.
void make_kick_timer() {
    if (have_kick_timer) return;
    const int kick_signal = SIGRTMIN;
    sigevent event{};
    // The program has one thread, so a signal to the process reaches the one
    // that makes the blocking calls.
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = kick_signal;
    if (timer_create(CLOCK_MONOTONIC, &event, &kick_timer) != 0) return;
    set_signal_action(kick_signal, on_kick_signal);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, kick_signal);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);  // a mask inherited from the parent would hold the kicks
    have_kick_timer = true;
}

// The signal's action before the program changed it; the default when it
// has none on the stack.
struct sigaction earlier_action(int signal_number) {
    for (std::size_t i = static_cast<std::size_t>(step_count); i-- > 0;) {
        const UndoStep& step = steps[i];
        if (step.kind == UndoStep::Kind::Signal && step.signal_number == signal_number) return step.action;
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    return action;
}

// The terminal restored and the signal given its earlier action, the signal
// is sent again: delivered at once, or once the handler that calls this
// returns (a crash then happens again where it happened).
void restore_and_raise(int signal_number) {
    const struct sigaction action = earlier_action(signal_number);
    restore_terminal_for_exit();
    sigaction(signal_number, &action, nullptr);
    raise(signal_number);
}

void on_fatal_signal(int signal_number) {
    const int saved_errno = errno;
    restore_and_raise(signal_number);
    errno = saved_errno;
}

// The first ending signal is recorded for the waits to see; a second one, or
// one that comes before anything can wait, ends the process at once.
void on_ending_signal(int signal_number) {
    if (ending_signal != 0 || wake_pipe[1] < 0) {
        on_fatal_signal(signal_number);
        return;
    }
    const int saved_errno = errno;
    ending_signal = signal_number;
    const char wake = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_pipe[1], &wake, 1);
    if (in_blocking_call != 0) set_kicks(true);
    errno = saved_errno;
}

// Kept above the standard handles, which may be closed at start and must
// stay so.
void open_wake_pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    for (int i = 0; i < 2; ++i) wake_pipe[i] = above_standard_handles(ends[i]);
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

bool set_signal_action(int signal_number, void (*handler)(int), bool unless_ignored) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    UndoStep& step = new_step(UndoStep::Kind::Signal);
    step.signal_number = signal_number;
    sigaction(signal_number, &action, &step.action);
    if (unless_ignored && step.action.sa_handler == SIG_IGN) {
        sigaction(signal_number, &step.action, nullptr);  // not counted: no undo needed
        return false;
    }
    commit_step();
    return true;
}

void ignore_signal(int signal_number) { set_signal_action(signal_number, SIG_IGN); }

void handle_fatal_signals() {
    if (wake_pipe[0] < 0) open_wake_pipe();
    make_kick_timer();
    // An ending signal ignored from the start (nohup) stays ignored.
    for (int signal_number : ending_signals) set_signal_action(signal_number, on_ending_signal, true);
    for (int signal_number : crash_signals) set_signal_action(signal_number, on_fatal_signal);
}

int pending_ending_signal() { return ending_signal; }

int ending_signal_fd() { return wake_pipe[0]; }

void begin_blocking_call() {
    in_blocking_call = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (ending_signal != 0) set_kicks(true);
}

void end_blocking_call() {
    in_blocking_call = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (ending_signal != 0) set_kicks(false);
}

void throw_if_ending_signal() {
    if (ending_signal != 0) throw Terminated{ending_signal};
}

void restore_terminal_for_stop() {
    for (std::size_t i = static_cast<std::size_t>(step_count); i-- > 0;) {
        const UndoStep& step = steps[i];
        if (step.kind == UndoStep::Kind::Write || step.kind == UndoStep::Kind::Modes) run(step);
    }
}

std::size_t exit_stack_size() { return static_cast<std::size_t>(step_count); }

void restore_terminal_for_exit() {
    while (step_count > 0) {
        const std::sig_atomic_t top = step_count - 1;
        step_count = top;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        const UndoStep& step = steps[static_cast<std::size_t>(top)];
        if (step.kind == UndoStep::Kind::Write || step.kind == UndoStep::Kind::Modes) run(step);
    }
}

void end_by_signal_now(int signal_number) {
    restore_and_raise(signal_number);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    _exit(128 + signal_number);  // the earlier action was to go on
}

void unwind_exit_stack(std::size_t mark) {
    while (static_cast<std::size_t>(step_count) > mark) {
        const std::sig_atomic_t top = step_count - 1;
        step_count = top;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        run(steps[static_cast<std::size_t>(top)]);
    }
}

}  // namespace zolt::platform
