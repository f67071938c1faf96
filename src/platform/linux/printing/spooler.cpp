#include "platform/linux/printing/spooler.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

#include "platform/linux/process/handles.hpp"
#include "platform/linux/process/signals.hpp"

extern char** environ;

namespace zolt::platform {

namespace {

constexpr char form_feed = 12;
constexpr std::size_t most_lpstat_output = 1 << 20;

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

const SpoolerState::Destination* find_destination(const SpoolerState& state, std::string_view name) {
    for (const SpoolerState::Destination& destination : state.destinations) {
        if (same_ignoring_case(destination.name, name)) return &destination;
    }
    return nullptr;
}

struct Pipe {
    int read_end = -1;
    int write_end = -1;
};

std::optional<Pipe> make_pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    Pipe pipe{above_standard_handles(ends[0]), above_standard_handles(ends[1])};
    if (pipe.read_end >= 0 && pipe.write_end >= 0) return pipe;
    if (pipe.read_end >= 0) ::close(pipe.read_end);
    if (pipe.write_end >= 0) ::close(pipe.write_end);
    return std::nullopt;
}

// Starts a spooler command in a session of its own, with `input` as its
// standard input and `output` as its standard output (-1: /dev/null), and
// its standard error on /dev/null: nothing it says reaches the screen, it
// has no terminal to ask a password on, and a signal meant for the program
// (a break, a hang-up, one sent to the program's process group) does not
// cut its job short. The signals the program ignores are its defaults
// again. `c_locale`: its words in the C locale, whatever the user's is.
pid_t spawn(const char* const argv[], int input, int output, bool c_locale) {
    // Started with SIGCHLD ignored, the program could not learn lp's status.
    std::signal(SIGCHLD, SIG_DFL);
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!c_locale || std::strncmp(*entry, "LC_ALL=", 7) != 0) environment.push_back(*entry);
    }
    static char c_locale_entry[] = "LC_ALL=C";
    if (c_locale) environment.push_back(c_locale_entry);
    environment.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    if (input >= 0) {
        posix_spawn_file_actions_adddup2(&actions, input, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    if (output >= 0) {
        posix_spawn_file_actions_adddup2(&actions, output, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal_number : {SIGINT, SIGPIPE, SIGXFSZ}) sigaddset(&defaults, signal_number);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    const int failed =
        posix_spawnp(&pid, argv[0], &actions, &attributes, const_cast<char* const*>(argv), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return failed == 0 ? pid : -1;
}

// The child's end; true when it exited with status 0.
bool wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What lpstat says of the scheduler, the default destination and every
// destination's acceptance; nullopt when it cannot be started. An ending
// signal while it runs ends it and throws Terminated.
std::optional<std::string> ask_lpstat() {
    const std::optional<Pipe> pipe = make_pipe();
    if (!pipe) return std::nullopt;
    const char* const argv[] = {"lpstat", "-r", "-d", "-a", nullptr};
    const pid_t lpstat = spawn(argv, -1, pipe->write_end, true);
    ::close(pipe->write_end);
    if (lpstat < 0) {
        ::close(pipe->read_end);
        return std::nullopt;
    }
    std::string output;
    std::array<char, 4096> block;
    for (;;) {
        if (ending_signal() != 0) {
            kill(lpstat, SIGTERM);
            ::close(pipe->read_end);
            wait_for(lpstat);
            throw_if_ending();
        }
        const short ready = wait_beside_signals(pipe->read_end, POLLIN, -1);
        if (!(ready & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = ::read(pipe->read_end, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (output.size() < most_lpstat_output) output.append(block.data(), static_cast<std::size_t>(n));
    }
    ::close(pipe->read_end);
    wait_for(lpstat);  // lpstat's status says nothing: it is 0 even without a scheduler
    return output;
}

// Waits until lp takes bytes again; throws Terminated when told to end.
void wait_until_taken(int fd) {
    wait_beside_signals(fd, POLLOUT, -1);
    throw_if_ending();
}

}  // namespace

SpoolerState read_spooler_state(std::string_view lpstat_output) {
    SpoolerState state;
    constexpr std::string_view default_is = "system default destination: ";
    constexpr std::string_view accepting = " accepting requests";
    constexpr std::string_view not_accepting = " not accepting requests";
    while (!lpstat_output.empty()) {
        const std::size_t end = lpstat_output.find('\n');
        const std::string_view line = lpstat_output.substr(0, end);
        lpstat_output.remove_prefix(end == std::string_view::npos ? lpstat_output.size() : end + 1);
        if (line.empty() || line.front() == '\t' || line.front() == ' ') continue;  // a reason under a destination
        if (line == "scheduler is running") {
            state.running = true;
        } else if (line.starts_with(default_is)) {
            state.default_destination = line.substr(default_is.size());
        } else if (const std::size_t name_end = line.find(' '); name_end != std::string_view::npos) {
            const std::string_view rest = line.substr(name_end);
            if (rest.starts_with(accepting)) {
                state.destinations.push_back({std::string(line.substr(0, name_end)), true});
            } else if (rest.starts_with(not_accepting)) {
                state.destinations.push_back({std::string(line.substr(0, name_end)), false});
            }
        }
    }
    return state;
}

SpoolerChoice choose_destination(const SpoolerState& state, int port) {
    if (!state.running || port < 1 || port > 3) return {};
    if (const auto* named = find_destination(state, "LPT" + std::to_string(port))) {
        return named->accepting ? SpoolerChoice{true, named->name} : SpoolerChoice{};
    }
    if (port != 1 || state.default_destination.empty()) return {};
    // The default may be an instance ("office/duplex") of a destination; one
    // that lpstat does not list (a printer found on the network) is left to lp.
    const std::string_view name =
        std::string_view(state.default_destination).substr(0, state.default_destination.find('/'));
    const auto* chosen = find_destination(state, name);
    return chosen == nullptr || chosen->accepting ? SpoolerChoice{true, ""} : SpoolerChoice{};
}

ErrorCode start_spooler_job(int port, SpoolerJob& job) {
    const std::optional<std::string> words = ask_lpstat();
    if (!words) return error::device_unavailable;
    const SpoolerChoice choice = choose_destination(read_spooler_state(*words), port);
    if (!choice.available) return error::device_unavailable;

    const std::optional<Pipe> pipe = make_pipe();
    if (!pipe) return error::device_unavailable;
    std::vector<const char*> argv{"lp"};
    if (!choice.queue.empty()) {
        argv.push_back("-d");
        argv.push_back(choice.queue.c_str());
    }
    // Half an inch on every side (in points) on any queue, also one that
    // declares the whole sheet printable; a month's 71 columns at 10 to the
    // inch still fit on A4 and Letter.
    for (const char* argument : {"-o", "document-format=text/plain", "-o", "page-left=36", "-o", "page-top=36", "-o",
                                 "page-right=36", "-o", "page-bottom=36", "-t", "zolt"})
        argv.push_back(argument);
    argv.push_back(nullptr);
    const pid_t lp = spawn(argv.data(), pipe->read_end, -1, false);
    ::close(pipe->read_end);
    if (lp < 0) {
        ::close(pipe->write_end);
        return error::device_unavailable;
    }
    // Only this end waits in poll; lp's end stays blocking.
    fcntl(pipe->write_end, F_SETFL, fcntl(pipe->write_end, F_GETFL) | O_NONBLOCK);
    job = {lp, pipe->write_end, false};
    return error::none;
}

ErrorCode write_spooler_job(SpoolerJob& job, std::string_view bytes) {
    if (!job.begun && !bytes.empty()) {
        job.begun = true;
        if (bytes.front() == form_feed) bytes.remove_prefix(1);
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(job.input, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Once told to end, the job keeps what lp has taken.
            if (ending_signal() != 0) return error::device_timeout;
            wait_until_taken(job.input);
        } else if (n < 0 && errno != EINTR) {
            return error::device_fault;  // lp closed its input early (EPIPE)
        }
    }
    return error::none;
}

ErrorCode finish_spooler_job(SpoolerJob& job) {
    if (job.lp < 0) return error::none;
    ::close(job.input);
    const bool submitted = wait_for(job.lp);
    job = SpoolerJob{};
    return submitted ? error::none : error::device_fault;
}

}  // namespace zolt::platform
