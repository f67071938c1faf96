/*
 * Runs a program as a child process with its standard streams on pipes, and lets a test feed it,
 * watch it and learn how it ended. The constructor prepares pipes, arguments and environment,
 * forks, and starts a collector thread that gathers output and error bytes into two strings
 * guarded by mutex_. From then on only that thread uses the two reading ends, while the input end
 * belongs to the caller. Once the child has been reaped its end is kept in end_, which tells the
 * destructor whether there is still a process to kill.
 */
#include "faults/child_process.hpp"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;  // the test's own environment, passed on

namespace zolt::testing {
namespace {

// Reads errno, so it must be called straight after the failing call, before anything else can
// change it.
[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// Setting the descriptor to -1 makes a second close harmless, and poll ignores negative
// descriptors.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Sleeps for 10 milliseconds: poll watches no descriptors and simply times out.
void poll_pause() {
    pollfd none{-1, 0, 0};
    poll(&none, 0, 10);
}

}  // namespace

ChildProcess::ChildProcess(const ChildOptions& options) {
    // Close-on-exec, so that children other threads start meanwhile inherit
    // none of these ends.
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    int errors[2];
    if (!options.close_input && pipe2(input, O_CLOEXEC) != 0) fail("pipe2");
    if (!options.close_output && pipe2(output, O_CLOEXEC) != 0) fail("pipe2");
    if (pipe2(errors, O_CLOEXEC) != 0) fail("pipe2");
    // If the test runner was started with a standard stream closed, pipe2 may hand out 0, 1 or 2.
    // The child's dup2 calls would then overwrite an end still needed, or leave close-on-exec set
    // on a descriptor that is already in place.
    for (int* fd : {&input[0], &input[1], &output[0], &output[1], &errors[0], &errors[1]})
        if (*fd >= 0) *fd = above_standard(*fd);
    // Closed before the fork, so neither process holds a reading end and the child's writes to its
    // output fail with a broken pipe.
    if (options.output_unread) close_fd(output[0]);

    // Arguments and environment are built before the fork, because allocating memory in the child
    // is not async-signal-safe. Each list of strings is complete before pointers into it are
    // taken, since growth could move the strings.
    std::vector<std::string> texts{options.program.string()};
    texts.insert(texts.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
    for (auto& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    const std::string directory = options.working_directory.string();
    // The option entries come before the inherited ones, so a lookup that takes the first match
    // finds the test's value when a name occurs twice.
    std::vector<std::string> variables(options.environment);
    for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0) fail("fork");
    if (pid_ == 0) {
        // Async-signal-safe calls only. The signals the tests send or cause
        // reach the program with their default actions, whatever the test
        // runner inherited.
        setsid();
        // Ignored signals and the signal mask both survive execve, so each has to be reset here.
        for (int signal_number : {SIGPIPE, SIGHUP, SIGTERM, SIGXFSZ, SIGINT}) signal(signal_number, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // A descriptor that is already closed (EBADF) is as good as one closed now. The copies
        // made by dup2 lack close-on-exec and so survive execve, while the original pipe ends
        // vanish. Exit status 126 marks a failed setup step and 127 a failed execve.
        if (options.close_input ? ::close(0) != 0 && errno != EBADF : dup2(input[0], 0) < 0) _exit(126);
        if (options.close_output ? ::close(1) != 0 && errno != EBADF : dup2(output[1], 1) < 0) _exit(126);
        if (dup2(errors[1], 2) < 0) _exit(126);
        if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
        // Soft and hard limit are equal, so an unprivileged program cannot raise it again. A write
        // beyond it causes SIGXFSZ, whose default action was restored above.
        if (options.file_size_limit) {
            const rlimit limit{*options.file_size_limit, *options.file_size_limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        // No search along PATH takes place, and a relative program path is resolved after the
        // chdir, from the working directory.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (!options.close_input) {
        ::close(input[0]);
        input_ = input[1];
    }
    // The parent has to give up its copies of the writing ends, because a read reports end of file
    // only when no process holds one any more.
    if (!options.close_output) {
        ::close(output[1]);
        output_ = output[0];  // -1 when nobody reads it
    }
    ::close(errors[1]);
    errors_ = errors[0];
    // Started last, because collect reads output_ and errors_ without a lock.
    collector_ = std::thread([this] { collect(); });
}

ChildProcess::~ChildProcess() {
    // After a reap the process number may belong to another process, so the kill is sent only
    // while end_ is empty. It has to come before the join, since the collector runs until both
    // pipes have ended.
    if (!end_) {
        kill(pid_, SIGKILL);
        int ignored;
        waitpid(pid_, &ignored, 0);
    }
    close_fd(input_);
    collector_.join();
}

void ChildProcess::collect() {
    char buffer[4096];
    while (output_ >= 0 || errors_ >= 0) {
        // A stream that has finished has descriptor -1, which poll skips with revents 0, so the
        // other one can be awaited alone.
        pollfd fds[2] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, a hang-up included: bytes still in the pipe come first,
            // and then a count of 0 closes the descriptor.
            if (fds[i].revents == 0) continue;
            int& fd = i == 0 ? output_ : errors_;
            const ssize_t count = read(fd, buffer, sizeof buffer);
            if (count > 0) {
                // Held only for the append, not for the read, so output() never waits for the
                // child.
                std::lock_guard lock(mutex_);
                (i == 0 ? output_bytes_ : error_bytes_).append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                close_fd(fd);
            }
        }
    }
    close_fd(output_);
    close_fd(errors_);
}

// Repeats after partial writes until all bytes are in the pipe, and blocks while the pipe is full.
// After close_input the descriptor is -1, so a call with bytes throws.
void ChildProcess::write_input(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = write(input_, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) fail("write to the child's input");
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

void ChildProcess::close_input() { close_fd(input_); }

bool ChildProcess::wait_until_waiting_for_input(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int quiet_polls = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        // Starts at 1 so that a failed ioctl counts as unread input and not as a waiting child.
        int unread = 1;
        if (input_ >= 0) ioctl(input_, FIONREAD, &unread);
        // The child counts as waiting when it has drained the pipe and is in interruptible sleep,
        // state S. With the input closed, the sleep alone decides.
        const bool waiting = (input_ < 0 || unread == 0) && process_state(pid_) == 'S';
        // Three polls in a row, so that a moment's sleep on the way is not
        // taken for the wait.
        quiet_polls = waiting ? quiet_polls + 1 : 0;
        if (quiet_polls == 3) return true;
        poll_pause();
    }
    return false;
}

std::optional<ChildEnd> ChildProcess::wait_for_end(std::chrono::milliseconds limit) {
    // A child can be reaped only once, so the result is kept for later calls. After a timeout end_
    // stays empty and the caller may wait again.
    if (!end_) end_ = await_child(pid_, limit);
    return end_;
}

std::string ChildProcess::output() {
    // The collector may be appending at this moment, so the copy is made under the lock. It holds
    // what has been collected so far.
    std::lock_guard lock(mutex_);
    return output_bytes_;
}

std::string ChildProcess::error_output() {
    std::lock_guard lock(mutex_);
    return error_bytes_;
}

int above_standard(int fd) {
    if (fd > 2) return fd;
    // Takes the lowest free descriptor from 3 upwards and keeps close-on-exec, which a plain dup
    // would drop.
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (moved < 0) fail("fcntl F_DUPFD_CLOEXEC");
    ::close(fd);
    return moved;
}

std::optional<ChildEnd> await_child(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int wait_status = 0;
        // WNOHANG returns 0 while the child still runs. The deadline is checked only afterwards,
        // so even a limit of zero looks once.
        const pid_t done = waitpid(pid, &wait_status, WNOHANG);
        if (done == pid) {
            ChildEnd end;
            if (WIFEXITED(wait_status))
                end.status = WEXITSTATUS(wait_status);
            else if (WIFSIGNALED(wait_status))
                end.signal = WTERMSIG(wait_status);
            return end;
        }
        if (done < 0 && errno != EINTR) fail("waitpid");
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        poll_pause();
    }
}

std::string describe(const ChildEnd& end) {
    // A status of 0 is still a present value, so a normal exit is never described as a signal.
    if (end.status) return "status " + std::to_string(*end.status);
    return "signal " + std::to_string(end.signal);
}

char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // pid (name) state ...: the name may hold blanks and parentheses.
    const std::size_t close = text.rfind(')');
    // A process that is gone has no stat file, so the text is empty and the result is 0, which
    // matches no state letter. In "7 (a) b) S 1" the last parenthesis is the one before the state,
    // two characters further on.
    if (close == std::string::npos || close + 2 >= text.size()) return 0;
    return text[close + 2];
}

}  // namespace zolt::testing
