#include "support/program_runner.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zolt::testing {
namespace {

[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

struct Pipe {
    int read_end = -1;
    int write_end = -1;
};

// Close-on-exec, so that children started by other threads at the same time
// inherit none of these ends (a stray write end would keep input from ending),
// and above the standard handles, which a test run may have closed: a child's
// dup2 onto its own number would keep close-on-exec.
Pipe make_pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) fail("pipe2");
    for (int& end : ends) {
        if (end > 2) continue;
        const int moved = fcntl(end, F_DUPFD_CLOEXEC, 3);
        if (moved < 0) fail("fcntl");
        ::close(end);
        end = moved;
    }
    return {ends[0], ends[1]};
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

std::vector<std::string> child_environment(const RunOptions& options) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        std::size_t equals = text.find('=');
        if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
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

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// Runs in the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void start_child(const char* program, char** argv, char** envp, int input_fd, bool input_closed,
                              int output_fd, int error_fd, const char* directory, const RunOptions& options) {
    setsid();
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (input_closed)
        ::close(0);
    else if (dup2(input_fd, 0) < 0)
        _exit(126);
    if (dup2(output_fd, 1) < 0 || dup2(error_fd, 2) < 0) _exit(126);
    if (directory != nullptr && chdir(directory) != 0) _exit(126);
    if (options.file_size_limit) {
        rlimit limit{*options.file_size_limit, *options.file_size_limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (options.user) {
        if (setgroups(0, nullptr) != 0 || setgid(*options.user) != 0 || setuid(*options.user) != 0) _exit(126);
    }
    execve(program, argv, envp);
    _exit(127);
}

}  // namespace

RunResult run_program(const std::filesystem::path& program, const RunOptions& options) {
    // A child that stops reading its input must not kill the test.
    static std::once_flag ignore_broken_pipes;
    std::call_once(ignore_broken_pipes, [] { signal(SIGPIPE, SIG_IGN); });

    std::string program_text = program.string();
    std::vector<std::string> argument_texts{program_text};
    argument_texts.insert(argument_texts.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv = pointers(argument_texts);
    std::vector<std::string> environment_texts = child_environment(options);
    std::vector<char*> envp = pointers(environment_texts);
    std::string directory = options.working_directory.string();

    Pipe input{};
    int input_fd = -1;
    bool input_closed = options.input.kind == StandardInput::Kind::Closed;
    if (options.input.kind == StandardInput::Kind::Bytes) {
        input = make_pipe();
        input_fd = input.read_end;
    } else if (options.input.kind == StandardInput::Kind::File) {
        input_fd = open(options.input.file.c_str(), O_RDONLY | O_CLOEXEC);
        if (input_fd < 0) fail("open standard input file");
    }
    Pipe output = make_pipe();
    Pipe errors = make_pipe();

    pid_t pid = fork();
    if (pid < 0) fail("fork");
    if (pid == 0)
        start_child(program_text.c_str(), argv.data(), envp.data(), input_fd, input_closed, output.write_end,
                    errors.write_end, directory.empty() ? nullptr : directory.c_str(), options);

    if (options.input.kind == StandardInput::Kind::File)
        ::close(input_fd);
    else
        close_fd(input.read_end);
    close_fd(output.write_end);
    close_fd(errors.write_end);
    if (options.output_closed) close_fd(output.read_end);
    if (input.write_end >= 0) fcntl(input.write_end, F_SETFL, O_NONBLOCK);

    RunResult result;
    std::size_t input_written = 0;
    if (input.write_end >= 0 && options.input.bytes.empty()) close_fd(input.write_end);
    const auto deadline = std::chrono::steady_clock::now() + options.time_limit;
    char buffer[65536];
    while (output.read_end >= 0 || errors.read_end >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[3] = {{output.read_end, POLLIN, 0}, {errors.read_end, POLLIN, 0}, {input.write_end, POLLOUT, 0}};
        if (poll(fds, 3, static_cast<int>(left.count())) < 0) {
            if (errno == EINTR) continue;
            fail("poll");
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents == 0) continue;
            int& fd = i == 0 ? output.read_end : errors.read_end;
            std::string& text = i == 0 ? result.output : result.error_output;
            ssize_t count = read(fd, buffer, sizeof buffer);
            if (count > 0)
                text.append(buffer, static_cast<std::size_t>(count));
            else if (count == 0 || errno != EINTR)
                close_fd(fd);
        }
        if (fds[2].revents != 0) {
            const std::string& bytes = options.input.bytes;
            ssize_t count = write(input.write_end, bytes.data() + input_written, bytes.size() - input_written);
            if (count > 0) input_written += static_cast<std::size_t>(count);
            if ((count < 0 && errno != EAGAIN && errno != EINTR) || input_written == bytes.size())
                close_fd(input.write_end);
        }
    }
    close_fd(input.write_end);
    close_fd(output.read_end);
    close_fd(errors.read_end);

    int wait_status = 0;
    while (waitpid(pid, &wait_status, 0) < 0) {
        if (errno != EINTR) fail("waitpid");
    }
    if (WIFEXITED(wait_status))
        result.status = WEXITSTATUS(wait_status);
    else if (WIFSIGNALED(wait_status))
        result.signal = WTERMSIG(wait_status);
    return result;
}

RunResult run_zolt(const RunOptions& options) { return run_program(ZOLT_EXECUTABLE, options); }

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

std::string mask_addresses(std::string text) {
    static const std::regex address(" at address [0-9A-F]{4}:[0-9A-F]{4}");
    return std::regex_replace(text, address, " at address XXXX:XXXX");
}

std::string escaped(std::string_view bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        switch (c) {
        case '\r': text += "\\r"; break;
        case '\n': text += "\\n"; break;
        case '\f': text += "\\f"; break;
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

TemporaryDirectory::TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zolt-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
    path = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    // A test may have taken permissions away; give them back so removal works.
    for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

std::string read_file(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw std::runtime_error("cannot read " + file.string());
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!stream) throw std::runtime_error("cannot write " + file.string());
}

std::vector<std::string> directory_names(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace zolt::testing
