/*
 * Starts a program as leader of its own session on a new 80 x 25 pseudo-terminal, with standard
 * error on a separate pipe, and drives it from the master side. The constructor forks; the parent
 * keeps the master, the pipe's read end and the child's process id. Terminal output is read only
 * inside the wait for a text, which also answers cursor position requests. The recorded end
 * decides whether the destructor still has to kill and reap the child.
 */
#include "faults/terminal_session.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace zolt::testing {
namespace {

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

constexpr std::string_view cursor_request = "\x1b[6n";

}  // namespace

TerminalSession::TerminalSession(const std::filesystem::path& program, bool hangup_ignored) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) fail("posix_openpt");
    master_ = above_standard(master_);
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) fail("grantpt");
    const std::string slave = ptsname(master_);
    const winsize size{25, 80, 0, 0};
    ioctl(master_, TIOCSWINSZ, &size);
    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0) fail("pipe2");
    errors[0] = above_standard(errors[0]);
    // A write end numbered 0 or 1 would be overwritten by the child's first two dup2 calls before
    // it is copied to 2.
    errors[1] = above_standard(errors[1]);
    std::string text = program.string();
    char* argv[] = {text.data(), nullptr};

    pid_ = fork();
    if (pid_ < 0) fail("fork");
    if (pid_ == 0) {
        // A new session whose controlling terminal is the slave, opened
        // first; async-signal-safe calls only.
        setsid();
        const int terminal = open(slave.c_str(), O_RDWR);
        if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0) _exit(126);
        if (dup2(terminal, 0) < 0 || dup2(terminal, 1) < 0 || dup2(errors[1], 2) < 0) _exit(126);
        if (terminal > 2) close(terminal);
        // Ignored signals and the blocked mask survive execve, so both are reset here; otherwise
        // the program would inherit the test runner's.
        for (int signal_number : {SIGPIPE, SIGHUP, SIGTERM, SIGINT}) signal(signal_number, SIG_DFL);
        if (hangup_ignored) signal(SIGHUP, SIG_IGN);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(argv[0], argv, environ);
        _exit(127);
    }
    // While the parent held this write end, the pipe could never report end of file.
    close(errors[1]);
    errors_ = errors[0];
    // Lets error_output return what has arrived so far instead of blocking while the program still
    // runs.
    fcntl(errors_, F_SETFL, O_NONBLOCK);
}

TerminalSession::~TerminalSession() {
    if (!end_) {
        kill(pid_, SIGKILL);
        int ignored;
        waitpid(pid_, &ignored, 0);
    }
    hang_up();
    close(errors_);
}

void TerminalSession::type(std::string_view keys) {
    while (!keys.empty()) {
        const ssize_t count = write(master_, keys.data(), keys.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) fail("write to the terminal");
        keys.remove_prefix(static_cast<std::size_t>(count));
    }
}

bool TerminalSession::wait_for_text(std::string_view text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (shown_.find(text) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{master_, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t count = read(master_, buffer, sizeof buffer);
        if (count <= 0) return false;
        const std::size_t before = shown_.size();
        shown_.append(buffer, static_cast<std::size_t>(count));
        // The search starts three bytes before the new data, so a request split between two reads
        // is found: with 10 bytes held before, it starts at 7.
        if (shown_.find(cursor_request, before >= cursor_request.size() ? before - cursor_request.size() + 1 : 0) !=
            std::string::npos)
            type("\x1b[1;1R");
    }
    // Drops everything through the match and keeps the rest, so the next call can match only later
    // output.
    shown_.erase(0, shown_.find(text) + text.size());
    return true;
}

void TerminalSession::hang_up() {
    if (master_ >= 0) close(master_);
    // The destructor calls this again; -1 prevents a second close.
    master_ = -1;
}

std::optional<ChildEnd> TerminalSession::wait_for_end(std::chrono::milliseconds limit) {
    if (!end_) end_ = await_child(pid_, limit);
    return end_;
}

std::string TerminalSession::error_output() {
    char buffer[4096];
    ssize_t count;
    while ((count = read(errors_, buffer, sizeof buffer)) > 0) error_bytes_.append(buffer, static_cast<std::size_t>(count));
    return error_bytes_;
}

}  // namespace zolt::testing
