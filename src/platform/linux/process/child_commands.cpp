#include "platform/linux/process/child_commands.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/linux/process/handles.hpp"
#include "platform/linux/process/signals.hpp"

extern char** environ;

namespace zolt::platform {

namespace {

constexpr int term_grace_ms = 500;   // from SIGTERM to SIGKILL
constexpr int kill_grace_ms = 1000;  // from SIGKILL to giving the process up
constexpr int end_poll_ms = 10;      // how often an end without a pidfd is looked for

std::int64_t now_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// A descriptor that becomes readable when the process ends; -1 where the
// kernel has none (before Linux 5.3) or no descriptor is free, and the end
// is then polled for.
int open_end_handle(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = syscall(SYS_pidfd_open, pid, 0);  // close-on-exec by itself
    if (fd >= 0) return above_standard_handles(static_cast<int>(fd));
#endif
    return -1;
}

// Whether the command has ended, leaving it unreaped, so that its number
// still names its session. A child that cannot be waited for (ECHILD)
// counts as ended: there is nothing to wait for.
bool has_ended(const ChildCommand& command) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(command.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return errno != EINTR;
    return info.si_pid == command.pid;
}

// Waits for the end up to the deadline: beside the signals' wake-up, which
// an ending signal ends early, or a plain wait.
bool await_end(const ChildCommand& command, Deadline deadline, bool beside_signals) {
    for (;;) {
        if (has_ended(command)) return true;
        const int left = milliseconds_left(deadline);
        if (left == 0 || (beside_signals && ending_signal() != 0)) return false;
        const int slice = command.ended >= 0 ? left : std::min(left, end_poll_ms);
        if (beside_signals) {
            wait_beside_signals(command.ended, POLLIN, slice);
        } else {
            pollfd watched{command.ended, POLLIN, 0};  // a negative descriptor is passed over
            ::poll(&watched, 1, slice);
        }
    }
}

// Whatever the ended command left running in its session goes too; then
// the command is reaped.
void reap(ChildCommand& command) {
    kill(-command.pid, SIGKILL);
    int status = 0;
    pid_t reaped;
    while ((reaped = waitpid(command.pid, &status, 0)) < 0 && errno == EINTR) {
    }
    command.status = reaped == command.pid ? status : -1;
    if (command.ended >= 0) ::close(command.ended);
    command.ended = -1;
    command.pid = -1;
}

void send_to_session(pid_t pid, int signal_number) {
    kill(-pid, signal_number);
    kill(pid, signal_number);  // the command itself, had it left its process group
}

}  // namespace

Deadline deadline_in(int milliseconds) { return {now_ms() + milliseconds}; }

int milliseconds_left(Deadline deadline) {
    const std::int64_t left = deadline.at_ms - now_ms();
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, std::numeric_limits<int>::max()));
}

std::optional<ChildCommand> start_command(const char* const argv[], int input, int output, bool c_locale) {
    // Started with SIGCHLD ignored, the program could not learn a command's status.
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
    if (failed != 0) return std::nullopt;
    return ChildCommand{pid, open_end_handle(pid), -1};
}

bool wait_for_command(ChildCommand& command, Deadline deadline) {
    if (command.pid < 0) return true;
    if (!await_end(command, deadline, ending_signal() == 0)) return false;
    reap(command);
    return true;
}

bool exited_well(const ChildCommand& command) {
    return command.pid < 0 && command.status >= 0 && WIFEXITED(command.status) && WEXITSTATUS(command.status) == 0;
}

void end_command(ChildCommand& command) {
    if (command.pid < 0) return;
    send_to_session(command.pid, SIGTERM);
    send_to_session(command.pid, SIGCONT);
    if (!await_end(command, deadline_in(term_grace_ms), false)) {
        send_to_session(command.pid, SIGKILL);
        if (!await_end(command, deadline_in(kill_grace_ms), false)) {
            // Held in the kernel even against SIGKILL: it ends when the
            // kernel lets it, and nothing here waits for that.
            if (command.ended >= 0) ::close(command.ended);
            command = ChildCommand{};
            return;
        }
    }
    reap(command);
}

}  // namespace zolt::platform
