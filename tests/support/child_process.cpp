#include "support/child_process.hpp"

#include <cerrno>
#include <csignal>
#include <map>
#include <sstream>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/child_start.hpp"

extern char** environ;

namespace zolt::testing {
namespace {

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// Above the standard handles, which a test run may have closed: a new
// descriptor could take their number, and a child's dup2 onto that same
// number would keep close-on-exec and lose it at exec.
int above_standard(int fd) {
    if (fd > 2) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (moved < 0) fail("fcntl F_DUPFD_CLOEXEC");
    ::close(fd);
    return moved;
}

struct Pipe {
    int read_end = -1;
    int write_end = -1;
};

// Close-on-exec, so that children started by other threads at the same time
// inherit none of these ends (a stray write end would keep input from ending).
Pipe make_pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) fail("pipe2");
    return {above_standard(ends[0]), above_standard(ends[1])};
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

void sleep_briefly() {
    pollfd none{-1, 0, 0};
    poll(&none, 0, 10);
}

std::vector<std::string> child_environment(const RunOptions& options) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    // No run prints on the machine's own print spooler: one that a test
    // does not point elsewhere finds no scheduler.
    variables["CUPS_SERVER"] = "/nonexistent/zolt-tests/cups.sock";
    for (const auto& [name, value] : options.environment) {
        if (value)
            variables[name] = *value;
        else
            variables.erase(name);
    }
    std::vector<std::string> result;
    result.reserve(variables.size());
    for (const auto& [name, value] : variables) {
        result.push_back(name);
        result.back().append("=").append(value);
    }
    return result;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

ChildEnd end_of(int wait_status) {
    ChildEnd end;
    if (WIFEXITED(wait_status))
        end.status = WEXITSTATUS(wait_status);
    else if (WIFSIGNALED(wait_status))
        end.signal = WTERMSIG(wait_status);
    return end;
}

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program, const RunOptions& options) {
    // A child that stops reading its input must not kill the test.
    static std::once_flag ignore_broken_pipes;
    std::call_once(ignore_broken_pipes, [] { signal(SIGPIPE, SIG_IGN); });

    std::filesystem::path started = program;
    if (options.user) {
        // A build in a private folder (a clone in a 0700 home) is out of
        // the other user's reach.
        reachable_copy_ = std::make_unique<TemporaryDirectory>();
        started = reachable_copy_->path / program.filename();
        std::filesystem::copy_file(program, started);
        std::filesystem::permissions(started, std::filesystem::perms(0755));
    }
    std::vector<std::string> argument_texts{started.string()};
    argument_texts.insert(argument_texts.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv = pointers(argument_texts);
    std::vector<std::string> environment_texts = child_environment(options);
    std::vector<char*> envp = pointers(environment_texts);
    const std::string directory = options.working_directory.string();
    const std::string terminal = options.terminal.string();

    ChildHandles handles;
    Pipe input;
    Pipe output;
    const Pipe errors = make_pipe();
    handles.errors = errors.write_end;
    if (!terminal.empty()) {
        handles.terminal = terminal.c_str();
    } else {
        if (options.input.kind == StandardInput::Kind::Bytes) {
            input = make_pipe();
            handles.input = input.read_end;
        } else if (options.input.kind == StandardInput::Kind::File) {
            const int file = open(options.input.file.c_str(), O_RDONLY | O_CLOEXEC);
            if (file < 0) fail("open standard input file");
            handles.input = above_standard(file);
        }
        if (options.output != StandardOutput::Closed) {
            output = make_pipe();
            handles.output = output.write_end;
        }
    }

    pid_ = fork();
    if (pid_ < 0) fail("fork");
    if (pid_ == 0)
        start_child(argv.data(), envp.data(), handles, directory.empty() ? nullptr : directory.c_str(), options);

    if (handles.input >= 0) ::close(handles.input);
    if (handles.output >= 0) ::close(handles.output);
    ::close(handles.errors);
    input_ = input.write_end;
    if (input_ >= 0) fcntl(input_, F_SETFL, O_NONBLOCK);
    output_ = output.read_end;
    if (options.output == StandardOutput::Unread) close_fd(output_);
    errors_ = errors.read_end;
    collector_ = std::thread([this] { collect(); });
    if (!options.input.bytes.empty()) write_input(options.input.bytes, options.time_limit);
}

ChildProcess::~ChildProcess() {
    kill_all();
    close_fd(input_);
    collector_.join();
}

void ChildProcess::kill_all() {
    // Not yet reaped, the pid cannot belong to another process.
    std::lock_guard lock(mutex_);
    if (end_) return;
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
}

// Reads both outputs to their ends, then reaps the child.
void ChildProcess::collect() {
    while (output_ >= 0 || errors_ >= 0) {
        pollfd ready[2] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
        if (poll(ready, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready[0].revents != 0) read_into(output_, output_bytes_);
        if (ready[1].revents != 0) read_into(errors_, error_bytes_);
    }
    close_fd(output_);
    close_fd(errors_);
    reap();
}

// One read of `fd`, which poll found ready: what came appended to `bytes`,
// or the handle closed at its end or on an error.
void ChildProcess::read_into(int& fd, std::string& bytes) {
    char buffer[65536];
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count > 0) {
        std::lock_guard lock(mutex_);
        bytes.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
        close_fd(fd);
    }
}

void ChildProcess::reap() {
    // Waited for without reaping, so that kill_all never meets a pid
    // that was given to another process meanwhile.
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    std::lock_guard lock(mutex_);
    int wait_status = 0;
    while (waitpid(pid_, &wait_status, 0) < 0 && errno == EINTR) {
    }
    end_ = end_of(wait_status);
    ended_.notify_all();
}

bool ChildProcess::write_input(std::string_view bytes, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!bytes.empty() && input_ >= 0) {
        const ssize_t count = write(input_, bytes.data(), bytes.size());
        if (count > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(count));
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && errno != EAGAIN) return false;  // the child's input is closed
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd room{input_, POLLOUT, 0};
        poll(&room, 1, static_cast<int>(left.count()));
    }
    return bytes.empty();
}

void ChildProcess::close_input() { close_fd(input_); }

bool ChildProcess::wait_until_waiting_for_input(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int quiet_polls = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        int unread = 1;
        if (input_ >= 0) ioctl(input_, FIONREAD, &unread);
        const bool waiting = (input_ < 0 || unread == 0) && process_state(pid_) == 'S';
        // Three polls in a row, so that a moment's sleep on the way is not
        // taken for the wait.
        quiet_polls = waiting ? quiet_polls + 1 : 0;
        if (quiet_polls == 3) return true;
        sleep_briefly();
    }
    return false;
}

std::optional<ChildEnd> ChildProcess::wait_for_end(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    ended_.wait_for(lock, limit, [this] { return end_.has_value(); });
    return end_;
}

std::string ChildProcess::output() {
    std::lock_guard lock(mutex_);
    return output_bytes_;
}

std::string ChildProcess::error_output() {
    std::lock_guard lock(mutex_);
    return error_bytes_;
}

std::string describe(const ChildEnd& end) {
    if (end.status) return "status " + std::to_string(*end.status);
    return "signal " + std::to_string(end.signal);
}

namespace {

// The state letter and the session of a /proc/<pid>/stat text.
struct StatFields {
    char state = 0;
    long session = -1;
};

StatFields stat_fields(const std::string& text) {
    // pid (name) state ppid pgrp session ...: the name may hold blanks and parentheses.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) return {};
    std::istringstream rest(text.substr(close + 2));
    StatFields fields;
    long parent = 0;
    long group = 0;
    rest >> fields.state >> parent >> group >> fields.session;
    return fields;
}

// A /proc file's text; empty once the process has gone, even mid-read.
std::string read_text(const std::filesystem::path& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char block[1024];
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;) text.append(block, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

std::vector<pid_t> running_now(pid_t session) {
    std::vector<pid_t> found;
    std::error_code failure;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", failure)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const StatFields fields = stat_fields(read_text(entry.path() / "stat"));
        if (fields.session == session && fields.state != 'Z' && fields.state != 0) {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}

}  // namespace

std::vector<pid_t> running_in_session(pid_t session, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<pid_t> found = running_now(session);
    while (!found.empty() && std::chrono::steady_clock::now() < deadline) {
        sleep_briefly();
        found = running_now(session);
    }
    return found;
}

char process_state(pid_t pid) { return stat_fields(read_text("/proc/" + std::to_string(pid) + "/stat")).state; }

}  // namespace zolt::testing
