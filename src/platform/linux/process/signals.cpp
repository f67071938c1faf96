#include "platform/linux/process/signals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "platform/host.hpp"
#include "platform/linux/process/exit_stack.hpp"
#include "platform/linux/process/handles.hpp"

namespace zolt::platform {

namespace {

// Every signal whose default action ends the process, apart from the
// crashes, the ones the program ignores and the kick signal: these, and the
// real-time signals above the kick's (see for_each_ending_signal).
constexpr std::array named_ending_signals = {SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                             SIGPROF, SIGXCPU, SIGPWR,  SIGSYS,  SIGTRAP, SIGIO,   SIGSTKFLT};
constexpr std::array crash_signals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr std::array ignored_signals = {SIGINT, SIGPIPE, SIGXFSZ};
constexpr std::array stop_signals = {SIGTSTP, SIGTTIN, SIGTTOU};

// The action each signal had before the program changed it. Read by the
// handlers: an entry is complete before it is marked.
std::array<struct sigaction, NSIG> earlier_actions;
std::array<volatile std::sig_atomic_t, NSIG> changed{};

// Written by a handler that may run on the watchdog's thread (below).
std::atomic<int> ending{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and written by signal handlers");
volatile std::sig_atomic_t resumed = 0;
volatile std::sig_atomic_t resized = 0;
enum BreakState : std::sig_atomic_t { no_break, break_recorded, break_taken };
volatile std::sig_atomic_t break_state = no_break;
Pipe wake_pipe;

void wake() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_pipe.write_end, &byte, 1);
}

// Reads a pipe of wake-ups (non-blocking) until it is empty.
void empty_pipe(int read_end) {
    char bytes[64];
    while (::read(read_end, bytes, sizeof bytes) > 0) {
    }
}

// The kick signal the program uses itself (see make_kick_timer).
int kick_signal() { return SIGRTMIN; }

template <typename Visit>
void for_each_ending_signal(Visit visit) {
    for (int signal_number : named_ending_signals) visit(signal_number);
    for (int signal_number = kick_signal() + 1; signal_number <= SIGRTMAX; ++signal_number) visit(signal_number);
}

// The action that runs `handler`. Every handler runs on the alternate
// signal stack, so that a crash by a stack overflow still has one.
struct sigaction action_of(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    return action;
}

// Sets the signal's action, the action it replaces kept, both in one call;
// whether the action is set. With `unless_ignored`, a signal found ignored
// stays ignored.
bool set_action(int signal_number, const struct sigaction& action, bool unless_ignored = false) {
    const auto index = static_cast<std::size_t>(signal_number);
    // The first earlier action is the one to give back. No handler reads an
    // entry before it is marked, so the call fills an unmarked one in place.
    const bool kept = changed[index] != 0;
    struct sigaction later;
    struct sigaction& before = kept ? later : earlier_actions[index];
    if (sigaction(signal_number, &action, &before) != 0) return false;
    if (unless_ignored && before.sa_handler == SIG_IGN) {
        sigaction(signal_number, &before, nullptr);
        return false;
    }
    if (kept) return true;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    changed[index] = 1;
    return true;
}

bool set_action(int signal_number, void (*handler)(int), bool unless_ignored = false) {
    return set_action(signal_number, action_of(handler), unless_ignored);
}

// The stack the handlers run on, of its own: the program's stack may be
// what has run out. A stack already set (a sanitizer's) is kept.
alignas(16) std::array<char, std::size_t{64} * 1024> alternate_stack;

void use_alternate_stack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
    stack_t ours{};
    ours.ss_sp = alternate_stack.data();
    ours.ss_size = alternate_stack.size();
    sigaltstack(&ours, nullptr);
}

// The signal's action before the program changed it.
struct sigaction earlier_action(int signal_number) {
    const auto index = static_cast<std::size_t>(signal_number);
    if (changed[index] != 0) return earlier_actions[index];
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    return action;
}

// A call that can block in the kernel with nothing beside it to wake it: a
// signal that comes after the call's last check of `ending` but before it
// blocks would leave it blocked. While such a call runs and an ending
// signal is recorded, a timer sends the kick signal, again and again, and
// its handler, which does nothing, interrupts the call.
std::atomic<bool> in_blocking_call{false};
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

void make_kick_timer() {
    if (have_kick_timer) return;
    sigevent event{};
    // A signal to the process reaches the thread that makes the blocking
    // calls: the watchdog's (below) blocks it.
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = kick_signal();
    if (timer_create(CLOCK_MONOTONIC, &event, &kick_timer) != 0) return;
    set_action(kick_signal(), on_kick_signal);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, kick_signal());
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);  // a mask inherited from the parent would hold the kicks
    have_kick_timer = true;
}

// A file system call (stat, open, write, close and the like, on any file)
// can wait in the kernel for a file system that no longer answers (a
// stopped FUSE daemon, a dead NFS or sshfs server). The kernel ends such a
// wait only for a signal whose action is the default one, which ends the
// process: no handler of the waiting thread runs before the call returns.
// So while the program's thread is in such a call it blocks the ending
// signals, and the kernel hands them to a thread of their own, the
// watchdog, which does nothing else. There the handler records the signal
// as ever; should the call still be in progress a second later, the
// watchdog restores the terminal and ends the process by the signal's
// default action, which takes the call with it. The watchdog also times a
// call that begins once the program is told to end (the last block of a
// file, written on the way out).
constexpr int file_system_grace_ms = 1000;
constexpr int watchdog_step_ms = 10;

sigset_t ending_set;  // the signals on_ending_signal handles
bool any_ending_signal = false;
int file_system_depth = 0;  // the program's thread's alone
std::atomic<bool> in_file_system_call{false};
std::atomic<unsigned> file_system_calls{0};  // begun so far: one call told from the next
bool watchdog_tried = false;
std::atomic<bool> have_watchdog{false};
Pipe watchdog_pipe;

// The program's thread blocks (or lets through again) the ending signals,
// by the system call itself: the C library's own checks of the set find
// nothing to do for these signals, and the call comes twice in every file
// system call. The kernel's set is the first bytes of ours, a bit for each
// of its 64 signals.
constexpr std::size_t kernel_signal_set_size = 64 / 8;
static_assert(sizeof(sigset_t) >= kernel_signal_set_size && NSIG - 1 == 64);

void block_ending_signals(bool block) {
    syscall(SYS_rt_sigprocmask, block ? SIG_BLOCK : SIG_UNBLOCK, &ending_set, nullptr, kernel_signal_set_size);
}

// Async-signal-safe.
void wake_watchdog() {
    if (!have_watchdog) return;
    const int saved_errno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(watchdog_pipe.write_end, &byte, 1);
    errno = saved_errno;
}

bool still_in(unsigned call) { return in_file_system_call && file_system_calls == call; }

void* watch_file_system_calls(void*) {
    pthread_sigmask(SIG_UNBLOCK, &ending_set, nullptr);  // made with every signal blocked
    for (;;) {
        if (ending == 0 || !in_file_system_call) {
            pollfd woken{watchdog_pipe.read_end, POLLIN, 0};
            if (::poll(&woken, 1, -1) > 0) empty_pipe(watchdog_pipe.read_end);
            continue;
        }
        const unsigned call = file_system_calls;
        for (int waited = 0; waited < file_system_grace_ms && still_in(call); waited += watchdog_step_ms)
            ::poll(nullptr, 0, watchdog_step_ms);
        if (still_in(call)) end_by_signal_now(ending);
    }
}

// Made with every signal blocked, so that neither the kick nor the
// terminal's signals ever reach it; it lets the ending signals through
// itself. Without it (no thread or pipe to be had), a file system call is
// as any other: an ending signal waits for its end.
void start_watchdog() {
    watchdog_tried = true;
    const std::optional<Pipe> pipe = open_pipe(O_NONBLOCK);
    if (!pipe) return;
    watchdog_pipe = *pipe;  // before the thread, which reads it
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, std::size_t{256} * 1024);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pthread_t watchdog;
    const bool started = pthread_create(&watchdog, &attributes, watch_file_system_calls, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    pthread_attr_destroy(&attributes);
    if (started) {
        have_watchdog = true;
        return;
    }
    ::close(pipe->read_end);
    ::close(pipe->write_end);
    watchdog_pipe = {};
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
    if (ending != 0 || wake_pipe.write_end < 0) {
        on_fatal_signal(signal_number);
        return;
    }
    const int saved_errno = errno;
    ending = signal_number;
    wake();
    if (in_blocking_call) set_kicks(true);
    wake_watchdog();
    errno = saved_errno;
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

// Ctrl-C as the terminal's signal: a break, until the break is taken.
void on_break_signal(int signal_number) {
    if (break_state == break_taken) {
        on_ending_signal(signal_number);
        return;
    }
    const int saved_errno = errno;
    break_state = break_recorded;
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
// stay so. False when there is no free handle for either end.
bool open_wake_pipe() {
    if (wake_pipe.read_end >= 0) return true;
    const std::optional<Pipe> pipe = open_pipe(O_NONBLOCK);
    if (pipe) wake_pipe = *pipe;
    return pipe.has_value();
}

}  // namespace

bool handle_process_signals() {
    const bool woken = open_wake_pipe();
    use_alternate_stack();
    for (int signal_number : ignored_signals) set_action(signal_number, SIG_IGN);
    make_kick_timer();
    sigemptyset(&ending_set);
    const struct sigaction ending_action = action_of(on_ending_signal);
    for_each_ending_signal([&ending_action](int signal_number) {
        if (!set_action(signal_number, ending_action, true)) return;
        sigaddset(&ending_set, signal_number);
        any_ending_signal = true;
    });
    const struct sigaction crash_action = action_of(on_fatal_signal);
    for (int signal_number : crash_signals) set_action(signal_number, crash_action);
    return woken;
}

void handle_terminal_signals() {
    for (int signal_number : stop_signals) set_action(signal_number, on_stop_signal, true);
    set_action(SIGCONT, on_continue);
    set_action(SIGWINCH, on_resize);
}

void handle_break_signal() {
    if (earlier_action(SIGINT).sa_handler == SIG_IGN) return;
    set_action(SIGINT, on_break_signal);
}

bool take_break() {
    if (break_state != break_recorded) return false;
    break_state = break_taken;
    return true;
}

void restore_signal_actions() {
    any_ending_signal = false;  // no file system call is marked any more
    for (std::size_t index = 0; index < changed.size(); ++index) {
        if (changed[index] == 0) continue;
        changed[index] = 0;
        sigaction(static_cast<int>(index), &earlier_actions[index], nullptr);
    }
}

int ending_signal() { return ending; }

void throw_if_ending() {
    if (ending != 0) throw Terminated{ending};
}

short wait_beside_signals(int fd, short events, int timeout_ms) {
    pollfd watched[2] = {{fd, events, 0}, {wake_pipe.read_end, POLLIN, 0}};
    // Told to end, nothing waits any more: the pipe may have been emptied.
    const int ready = ::poll(watched, 2, ending != 0 ? 0 : timeout_ms);  // a negative fd is passed over
    if (ready > 0 && watched[1].revents != 0) empty_pipe(wake_pipe.read_end);
    if (ready < 0 && errno != EINTR) return POLLERR;  // no wait possible: the caller's own call tells why
    return ready > 0 ? watched[0].revents : 0;
}

bool terminal_changed() { return resumed != 0 || resized != 0; }

bool terminal_resumed() { return resumed != 0; }

TerminalChanges take_terminal_changes() {
    TerminalChanges changes;
    if (resumed) {
        resumed = 0;
        changes.resumed = true;
    }
    if (resized) {
        resized = 0;
        changes.resized = true;
    }
    return changes;
}

void begin_blocking_call() {
    in_blocking_call = true;
    if (ending != 0) set_kicks(true);
}

void end_blocking_call() {
    in_blocking_call = false;
    if (ending != 0) set_kicks(false);
}

void begin_file_system_call() {
    if (file_system_depth++ > 0 || !any_ending_signal) return;
    if (!watchdog_tried) {
        const int saved_errno = errno;
        start_watchdog();
        errno = saved_errno;
    }
    if (!have_watchdog) return;
    ++file_system_calls;
    in_file_system_call = true;
    block_ending_signals(true);
    if (ending != 0) wake_watchdog();  // on the way out: this call is timed too
}

void end_file_system_call() {
    if (--file_system_depth > 0 || !in_file_system_call) return;
    in_file_system_call = false;
    block_ending_signals(false);
}

void end_by_signal_now(int signal_number) {
    restore_and_raise(signal_number);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    _exit(128 + signal_number);  // the earlier action was to go on
}

}  // namespace zolt::platform
