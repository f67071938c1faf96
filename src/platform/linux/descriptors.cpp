#include "platform/linux/descriptors.hpp"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/linux/exit_stack.hpp"

namespace zolt::platform {

namespace {

// Whether the descriptor takes bytes now, waiting for that until an ending
// signal comes (not at all once one has come).
bool ready_to_write(int fd) {
    for (;;) {
        const bool ending = pending_ending_signal() != 0;
        pollfd watched[2] = {{fd, POLLOUT, 0}, {ending_signal_fd(), POLLIN, 0}};
        const int ready = ::poll(watched, ending ? 1 : 2, ending ? 0 : -1);
        if (ready > 0 && watched[0].revents != 0) return true;  // room, or a failure the write reports
        if (ready < 0 && errno != EINTR) return true;           // no wait possible: the write tells
        if (ending || pending_ending_signal() != 0) return false;
    }
}

// A write that may block in the kernel, which an ending signal interrupts
// however close behind the last check it comes.
ssize_t blocking_write(int fd, std::string_view piece) {
    begin_blocking_call();
    const ssize_t n = ::write(fd, piece.data(), piece.size());
    const int saved_errno = errno;
    end_blocking_call();
    errno = saved_errno;
    return n;
}

}  // namespace

int above_standard_handles(int fd) {
    if (fd < 0 || fd > 2) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

WriteOutcome write_waiting(int fd, std::string_view bytes, Blocking blocking) {
    const bool ended_before = pending_ending_signal() != 0;
    WriteOutcome outcome;
    // A non-blocking descriptor is tried first, and waited for on EAGAIN.
    const bool try_first = blocking != Blocking::InWrite;
    bool room = try_first;
    while (outcome.written < bytes.size()) {
        if (!room && !ready_to_write(fd)) {
            (ended_before ? outcome.dropped : outcome.interrupted) = true;
            break;
        }
        std::size_t piece = bytes.size() - outcome.written;
        // A blocking descriptor with room takes PIPE_BUF bytes without waiting.
        if (blocking == Blocking::InWrite) piece = std::min<std::size_t>(piece, PIPE_BUF);
        // Told to end since the wait: no write that could block starts.
        if (blocking == Blocking::InWrite && !ended_before && pending_ending_signal() != 0) {
            outcome.interrupted = true;
            break;
        }
        const ssize_t n = blocking == Blocking::InWrite ? blocking_write(fd, bytes.substr(outcome.written, piece))
                                                        : ::write(fd, bytes.data() + outcome.written, piece);
        if (n > 0) {
            outcome.written += static_cast<std::size_t>(n);
            room = try_first;
        } else if (n < 0 && errno == EINTR && blocking == Blocking::Never) {
            continue;
        } else if (n < 0 && errno == EINTR && blocking == Blocking::InWrite && pending_ending_signal() != 0) {
            // A descriptor may report room it then does not take (a
            // printer port without poll support does): no second try.
            (ended_before ? outcome.dropped : outcome.interrupted) = true;
            break;
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            room = false;
        } else {
            if (n < 0) outcome.error = errno;
            break;  // refused, or a write that took nothing
        }
    }
    return outcome;
}

bool write_all(int fd, std::string_view bytes) {
    const WriteOutcome outcome = write_waiting(fd, bytes, Blocking::NonBlocking);
    if (outcome.interrupted) throw_if_ending_signal();
    return outcome.written == bytes.size();
}

}  // namespace zolt::platform
