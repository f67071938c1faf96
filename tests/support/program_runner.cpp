/*
 * Starts a child with prepared standard handles in a session of its own, feeds its input and
 * watches it until it ends. The constructor prepares strings and pipes, forks, and starts a
 * collector thread before it writes the first input. That thread drains both outputs, reaps the
 * child and publishes its end under the mutex, which also guards the collected bytes and the
 * decision whether the pid may still be killed. Callers close the input, wait for the end and then
 * take the outputs; the destructor kills what is left before it joins the thread.
 */
#include "support/program_runner.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zolt::testing {
namespace {

// Reads errno, so it has to follow the failed call directly, with nothing between that could
// change errno.
[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// Above the standard handles, which a test run may have closed: a new
// descriptor could take their number, and a child's dup2 onto that same
// number would keep close-on-exec and lose it at exec.
int above_standard(int fd) {
    if (fd > 2) return fd;
    // Takes the lowest free number from 3 up, so a pipe end that landed on 1 moves to 3 or higher
    // and 1 is closed again.
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (moved < 0) fail("fcntl F_DUPFD_CLOEXEC");
    ::close(fd);
    return moved;
}

struct Pipe {
    // -1 stands for no pipe, which lets the constructor skip a pipe and still pass its ends on.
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

// Resetting to -1 makes a second call harmless and tells the loops that test the descriptor that
// it is gone.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

void pause_briefly() {
    // No descriptor is watched, so this poll is just a sleep of 10 ms.
    pollfd none{-1, 0, 0};
    poll(&none, 0, 10);
}

std::vector<std::string> child_environment(const RunOptions& options) {
    // Later assignments replace earlier ones: the inherited variables come first, then the spooler
    // setting, then the caller's changes, which can therefore set or remove either.
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        // Split at the first equals sign, so "A=b=c" gives the name A and the value "b=c".
        std::size_t equals = text.find('=');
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
    for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
    return result;
}

// The pointers lead into the strings' own buffers, so `texts` must stay alive and unchanged until
// exec. The closing null is the end mark execve expects.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// What the child makes its standard handles, prepared before the fork.
struct ChildHandles {
    const char* terminal = nullptr;  // opened as the controlling terminal, standard input and output
    int input = -1;                  // -1: closed
    int output = -1;                 // -1: closed
    int errors = -1;
};

// Runs in the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void start_child(char** argv, char** envp, const ChildHandles& handles, const char* directory,
                              const RunOptions& options) {
    // Makes the child leader of a new session and process group, both numbered by its pid.
    // kill_all relies on that group, and TIOCSCTTY below on the session having no terminal yet.
    setsid();
    // Ignored signals stay ignored across exec, and the constructor has SIGPIPE ignored in the
    // parent, so the defaults must be restored here. The blocked-signal mask is inherited too and
    // is emptied below.
    for (int signal_number : {SIGPIPE, SIGHUP, SIGTERM, SIGXFSZ, SIGINT}) signal(signal_number, SIG_DFL);
    if (options.hangup_ignored) signal(SIGHUP, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (handles.terminal != nullptr) {
        const int terminal = open(handles.terminal, O_RDWR);
        if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0) _exit(126);
        if (dup2(terminal, 0) < 0 || dup2(terminal, 1) < 0) _exit(126);
        // If a standard handle was closed, open may have returned 0, 1 or 2 itself; closing that
        // number would take away a handle just set up.
        if (terminal > 2) ::close(terminal);
    } else {
        // EBADF means the handle was closed already, which is what was wanted. A descriptor made
        // by dup2 loses close-on-exec, so the copy survives exec while the prepared original goes.
        if (handles.input < 0 ? ::close(0) != 0 && errno != EBADF : dup2(handles.input, 0) < 0) _exit(126);
        if (handles.output < 0 ? ::close(1) != 0 && errno != EBADF : dup2(handles.output, 1) < 0) _exit(126);
    }
    if (dup2(handles.errors, 2) < 0) _exit(126);
    if (directory != nullptr && chdir(directory) != 0) _exit(126);
    if (options.file_size_limit) {
        // Soft and hard limit are the same, so an unprivileged program cannot raise it again.
        const rlimit limit{*options.file_size_limit, *options.file_size_limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (options.user) {
        // Groups first, the user last: once setuid has given up root, the calls that change groups
        // would be refused.
        if (setgroups(0, nullptr) != 0 || setgid(*options.user) != 0 || setuid(*options.user) != 0) _exit(126);
    }
    // execve does not search PATH, so the program must be given as a path. Status 127 tells that
    // exec failed, 126 that a step before it did; _exit leaves the parent's exit handlers and
    // buffered output alone.
    execve(argv[0], argv, envp);
    _exit(127);
}

// An exit with 3 gives status 3 and signal 0; a kill by signal 9 gives no status and signal 9.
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

    // All strings and arrays are built before the fork: another thread may hold the allocator's
    // lock at that moment, and the child could then wait for it forever.
    std::vector<std::string> argument_texts{program.string()};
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
        // Unread gets a pipe as well; its read end is closed after the fork, so the child's writes
        // find no reader.
        if (options.output != StandardOutput::Closed) {
            output = make_pipe();
            handles.output = output.write_end;
        }
    }

    pid_ = fork();
    if (pid_ < 0) fail("fork");
    if (pid_ == 0)
        start_child(argv.data(), envp.data(), handles, directory.empty() ? nullptr : directory.c_str(), options);

    // The parent gives up the child's ends. If it kept a write end, the collector would wait for
    // an end of output that cannot come.
    if (handles.input >= 0) ::close(handles.input);
    if (handles.output >= 0) ::close(handles.output);
    ::close(handles.errors);
    input_ = input.write_end;
    // Non-blocking, so that write_input can keep its deadline when the pipe is full. The child's
    // read end is not affected.
    if (input_ >= 0) fcntl(input_, F_SETFL, O_NONBLOCK);
    output_ = output.read_end;
    if (options.output == StandardOutput::Unread) close_fd(output_);
    errors_ = errors.read_end;
    // Must run before the input is written: a child that answers while it reads could fill its
    // output pipe and stop reading, and both sides would wait for each other.
    collector_ = std::thread([this] { collect(); });
    if (!options.input.bytes.empty()) write_input(options.input.bytes, options.time_limit);
}

ChildProcess::~ChildProcess() {
    // The kill comes first because the collector returns after the outputs have ended and the
    // child is reaped; joining a live child's collector could block without limit.
    kill_all();
    close_fd(input_);
    collector_.join();
}

void ChildProcess::kill_all() {
    // Not yet reaped, the pid cannot belong to another process.
    std::lock_guard lock(mutex_);
    if (end_) return;
    // The negative pid reaches the whole process group. The second kill covers the moment before
    // the child has called setsid, when that group does not exist yet.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
}

// Reads both outputs to their ends, then reaps the child.
void ChildProcess::collect() {
    char buffer[65536];
    // poll skips a negative descriptor, so one output may end before the other. A descendant that
    // still holds a write end keeps this loop going after the child itself has exited, and the end
    // is then reported later.
    while (output_ >= 0 || errors_ >= 0) {
        pollfd fds[2] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, a hang-up too: the bytes left in the pipe come out first,
            // then 0 for the end.
            if (fds[i].revents == 0) continue;
            int& fd = i == 0 ? output_ : errors_;
            const ssize_t count = read(fd, buffer, sizeof buffer);
            if (count > 0) {
                // Held for the append alone, so output() can be called while this thread waits for
                // more.
                std::lock_guard lock(mutex_);
                (i == 0 ? output_bytes_ : error_bytes_).append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                close_fd(fd);
            }
        }
    }
    close_fd(output_);
    close_fd(errors_);
    // Waited for without reaping, so that kill_all never meets a pid
    // that was given to another process meanwhile.
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    // Reaping and setting end_ happen under one lock, so kill_all finds either a pid still
    // reserved for the child or an end. The child has already exited here, so waitpid does not
    // hold the lock for long.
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
        // A write may take just a part: if 60 of 100 bytes fit, the remaining 40 are tried again.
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
        // The result does not matter, since the loop tries the write again and checks the deadline
        // whenever the pipe is still full.
        pollfd room{input_, POLLOUT, 0};
        poll(&room, 1, static_cast<int>(left.count()));
    }
    // Without an input pipe this is true for empty bytes and false for any others.
    return bytes.empty();
}

void ChildProcess::close_input() { close_fd(input_); }

bool ChildProcess::wait_until_waiting_for_input(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int quiet_polls = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        // Starts at 1 so that a failed ioctl counts as unread input, not as a waiting child.
        int unread = 1;
        if (input_ >= 0) ioctl(input_, FIONREAD, &unread);
        // 'S' is an interruptible sleep. With the input closed, the state alone decides.
        const bool waiting = (input_ < 0 || unread == 0) && process_state(pid_) == 'S';
        // Three polls in a row, so that a moment's sleep on the way is not
        // taken for the wait.
        quiet_polls = waiting ? quiet_polls + 1 : 0;
        if (quiet_polls == 3) return true;
        pause_briefly();
    }
    return false;
}

std::optional<ChildEnd> ChildProcess::wait_for_end(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The condition is checked before waiting, so an end that came earlier is returned at once;
    // after the limit the result is empty.
    ended_.wait_for(lock, limit, [this] { return end_.has_value(); });
    return end_;
}

// A copy made under the lock; while the child runs it holds what has arrived so far.
std::string ChildProcess::output() {
    std::lock_guard lock(mutex_);
    return output_bytes_;
}

std::string ChildProcess::error_output() {
    std::lock_guard lock(mutex_);
    return error_bytes_;
}

RunResult run_program(const std::filesystem::path& program, const RunOptions& options) {
    // The constructor's writing counts against the limit too, hence a deadline instead of a fresh
    // wait of the full length.
    const auto deadline = std::chrono::steady_clock::now() + options.time_limit;
    ChildProcess child(program, options);
    child.close_input();
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    std::optional<ChildEnd> end = child.wait_for_end(std::max(left, std::chrono::milliseconds(0)));
    RunResult result;
    if (!end) {
        result.timed_out = true;
        child.kill_all();
        // The kill reaches the child's process group. A descendant that moved to another session
        // can keep an output open, and then this second wait runs out.
        end = child.wait_for_end(std::chrono::seconds(20));
        if (!end) throw std::runtime_error("a killed child's outputs do not end");
    }
    result.output = child.output();
    result.error_output = child.error_output();
    result.status = end->status;
    result.signal = end->signal;
    return result;
}

RunResult run_zolt(const RunOptions& options) { return run_program(ZOLT_EXECUTABLE, options); }

// `run` is called from several threads at once and must not throw, since an exception leaving a
// worker ends the whole process.
void in_parallel(std::size_t count, const std::function<void(std::size_t)>& run) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    // Between two and eight workers: an unknown count, reported as 0, gives 2, and 16 processors
    // give 8.
    for (unsigned i = 0; i < std::clamp(std::thread::hardware_concurrency(), 2u, 8u); ++i)
        workers.emplace_back([&] {
            // The shared counter hands out each index once. With a count of 3, workers take 0, 1
            // and 2, and whoever draws 3 or more stops.
            for (std::size_t at = next++; at < count; at = next++) run(at);
        });
    for (auto& worker : workers) worker.join();
}

std::string describe(const RunResult& result) {
    std::ostringstream text;
    if (result.status)
        text << "status " << *result.status;
    else
        text << "killed by signal " << result.signal;
    if (result.timed_out) text << " after the time limit";
    text << "\nstandard output: \"" << escaped(result.output) << "\"";
    if (!result.error_output.empty()) text << "\nstandard error:\n" << result.error_output;
    return text.str();
}

std::string describe(const ChildEnd& end) {
    if (end.status) return "status " + std::to_string(*end.status);
    return "signal " + std::to_string(end.signal);
}

char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // pid (name) state ...: the name may hold blanks and parentheses.
    const std::size_t close = text.rfind(')');
    // In "12 (a) b) S 1" the last parenthesis is followed by a blank and then S, two places on. A
    // process that is gone leaves the text empty and gives 0.
    if (close == std::string::npos || close + 2 >= text.size()) return 0;
    return text[close + 2];
}

std::string in_child(const std::function<std::string()>& body) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(pipe_fds[0]);
        const std::string result = body();
        (void)!write(pipe_fds[1], result.data(), result.size());
        // Ends the copy without running the test process's exit handlers or flushing its buffered
        // output a second time.
        _exit(0);
    }
    ::close(pipe_fds[1]);
    std::string result;
    char buffer[256];
    // Read to the end before waiting: a text larger than the pipe would otherwise block the child
    // in write and the parent in waitpid.
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return result;
}

bool drop_root() {
    if (geteuid() != 0) return true;
    const uid_t nobody = 65534;
    // The user id goes last, as the other changes need root. Real, effective and saved ids are all
    // set, so root cannot be taken back.
    return setgroups(0, nullptr) == 0 && setresgid(nobody, nobody, nobody) == 0 &&
           setresuid(nobody, nobody, nobody) == 0;
}

std::string mask_addresses(std::string text) {
    // Static, so the pattern is compiled once and shared by later calls.
    static const std::regex address(" at address [0-9A-F]{4}:[0-9A-F]{4}");
    return std::regex_replace(text, address, " at address XXXX:XXXX");
}

std::string escaped(std::string_view bytes) {
    std::string text;
    // Unsigned, so that bytes from 128 up compare as such and print two digits: 0xE9 becomes \xE9,
    // and a tab \x09.
    for (unsigned char c : bytes) {
        switch (c) {
            case '\r': text += "\\r"; break;
            case '\n': text += "\\n"; break;
            case '\f': text += "\\f"; break;
            // Backslash and quote are escaped too, so a backslash in the data cannot be mistaken
            // for an escape, nor a quote for the end of describe's quoted text.
            case '\\': text += "\\\\"; break;
            case '"': text += "\\\""; break;
            default:
                if (c < 32 || c >= 127) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02X", c);
                    text += hex;
                } else {
                    text += static_cast<char>(c);
                }
        }
    }
    return text;
}

}  // namespace zolt::testing
