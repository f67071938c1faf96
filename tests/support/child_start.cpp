/*
 * Turns a freshly forked process into the requested program. start_child detaches it from the
 * parent's session, resets its signals, puts handles, directory, limits and user in place and then
 * execs. The helpers report failure as false, which start_child turns into an exit status, the
 * only news the parent gets.
 */
#include "support/child_start.hpp"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace zolt::testing {
namespace {

void reset_signals(bool hangup_ignored) {
    // Ignored signals and the blocked mask both survive exec, and the parent ignores SIGPIPE, so
    // each is undone here.
    for (int signal_number : {SIGPIPE, SIGHUP, SIGTERM, SIGXFSZ, SIGINT}) signal(signal_number, SIG_DFL);
    if (hangup_ignored) signal(SIGHUP, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The handle `fd` becomes standard handle `number`, or that handle is
// closed when `fd` is -1.
bool arrange(int fd, int number) {
    // The copy dup2 makes lacks close-on-exec, so it survives exec while the original does not.
    if (fd >= 0) return dup2(fd, number) >= 0;
    return ::close(number) == 0 || errno == EBADF;
}

bool arrange_handles(const ChildHandles& handles) {
    if (handles.terminal != nullptr) {
        const int terminal = open(handles.terminal, O_RDWR);
        if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0) return false;
        if (dup2(terminal, 0) < 0 || dup2(terminal, 1) < 0) return false;
        if (terminal > 2) ::close(terminal);
    } else if (!arrange(handles.input, 0) || !arrange(handles.output, 1)) {
        return false;
    }
    return dup2(handles.errors, 2) >= 0;
}

bool set_limit(int resource, const std::optional<unsigned long>& bytes) {
    if (!bytes) return true;
    const rlimit limit{*bytes, *bytes};
    return setrlimit(resource, &limit) == 0;
}

bool apply_limits(const char* directory, const RunOptions& options) {
    if (directory != nullptr && chdir(directory) != 0) return false;
    if (!set_limit(RLIMIT_FSIZE, options.file_size_limit) || !set_limit(RLIMIT_STACK, options.stack_limit) ||
        !set_limit(RLIMIT_AS, options.memory_limit))
        return false;
    if (options.user) {
        // Groups and gid go first: once setuid has given up root, neither could be changed.
        if (setgroups(0, nullptr) != 0 || setgid(*options.user) != 0 || setuid(*options.user) != 0) return false;
    }
    if (options.handle_limit) {
        const rlimit limit{*options.handle_limit, *options.handle_limit};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    }
    return true;
}

}  // namespace

void start_child(char** argv, char** envp, const ChildHandles& handles, const char* directory,
                 const RunOptions& options) {
    // Makes the pid the session and group id too, which kill_all's kill(-pid) needs, and lets
    // TIOCSCTTY succeed later.
    setsid();
    reset_signals(options.hangup_ignored);
    if (!arrange_handles(handles) || !apply_limits(directory, options)) _exit(126);
    execve(argv[0], argv, envp);
    _exit(127);
}

}  // namespace zolt::testing
