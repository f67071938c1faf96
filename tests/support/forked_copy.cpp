/*
 * Runs a function in a forked child and carries its string back through a pipe, so that a change
 * of user made there by drop_root leaves the parent as it was.
 */
#include "support/forked_copy.hpp"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zolt::testing {

std::string in_child(const std::function<std::string()>& body) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(pipe_fds[0]);
        const std::string result = body();
        (void)!write(pipe_fds[1], result.data(), result.size());
        // _exit skips the exit handlers and stdio buffers inherited from the parent.
        _exit(0);
    }
    ::close(pipe_fds[1]);
    std::string result;
    char buffer[256];
    // Reading to the end comes before waitpid: a child whose text overfills the pipe would
    // otherwise block while the parent waits for it.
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
    // Groups go first, because giving up the user id also gives up the right to change them.
    return setgroups(0, nullptr) == 0 && setresgid(nobody, nobody, nobody) == 0 &&
           setresuid(nobody, nobody, nobody) == 0;
}

}  // namespace zolt::testing
