#include "platform/linux/process/waiting_write.hpp"

#include <limits.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/process/signals.hpp"

namespace zolt::platform {

namespace {

// Whether the descriptor takes bytes now, waiting for that until an ending
// signal comes (not at all once one has come).
bool ready_to_write(int fd) {
    for (;;) {
        const bool ending = ending_signal() != 0;
        if (wait_beside_signals(fd, POLLOUT, -1) != 0) return true;  // room, or a failure the write reports
        if (ending || ending_signal() != 0) return false;
    }
}

// write(2) by the system call itself. The C library's write is also a
// point where a thread can be cancelled, which costs two calls more on each
// write once the process has a second thread (the watchdog, signals.hpp);
// no thread of the program is ever cancelled.
ssize_t write_now(int fd, std::string_view piece) { return syscall(SYS_write, fd, piece.data(), piece.size()); }

// A write that may block in the kernel, which an ending signal interrupts
// however close behind the last check it comes.
ssize_t blocking_write(int fd, std::string_view piece) {
    begin_blocking_call();
    const ssize_t n = write_now(fd, piece);
    const int saved_errno = errno;
    end_blocking_call();
    errno = saved_errno;
    return n;
}

// What comes after one write(2): another write, a wait for room, or the end.
enum class Next { Write, Wait, Stop };

// One write of the rest, whose bytes taken go into the outcome.
Next write_once(int fd, std::string_view rest, Blocking blocking, bool ended_before, WriteOutcome& outcome) {
    const bool in_write = blocking == Blocking::InWrite;
    // Told to end since the wait: no write that could block starts.
    if (in_write && !ended_before && ending_signal() != 0) {
        outcome.interrupted = true;
        return Next::Stop;
    }
    // A blocking descriptor with room takes PIPE_BUF bytes without waiting.
    if (in_write) rest = rest.substr(0, PIPE_BUF);
    const ssize_t n = in_write ? blocking_write(fd, rest) : write_now(fd, rest);
    if (n > 0) {
        outcome.written += static_cast<std::size_t>(n);
        return in_write ? Next::Wait : Next::Write;
    }
    const int failure = n < 0 ? errno : 0;
    if (failure == EINTR && blocking == Blocking::Never) return Next::Write;
    if (failure == EINTR && in_write && ending_signal() != 0) {
        // A descriptor may report room it then does not take (a printer
        // port without poll support does): no second try.
        (ended_before ? outcome.dropped : outcome.interrupted) = true;
        return Next::Stop;
    }
    if (failure == EINTR || failure == EAGAIN || failure == EWOULDBLOCK) return Next::Wait;
    outcome.error = failure;  // a refusal, or 0 for a write that took nothing
    return Next::Stop;
}

}  // namespace

WriteOutcome write_waiting(int fd, std::string_view bytes, Blocking blocking) {
    const bool ended_before = ending_signal() != 0;
    WriteOutcome outcome;
    // A blocking descriptor is waited for before each write; any other is
    // tried first, and waited for on EAGAIN.
    Next next = blocking == Blocking::InWrite ? Next::Wait : Next::Write;
    while (outcome.written < bytes.size() && next != Next::Stop) {
        if (next == Next::Wait && !ready_to_write(fd)) {
            (ended_before ? outcome.dropped : outcome.interrupted) = true;
            break;
        }
        next = write_once(fd, bytes.substr(outcome.written), blocking, ended_before, outcome);
    }
    return outcome;
}

bool write_all(int fd, std::string_view bytes) {
    const WriteOutcome outcome = write_waiting(fd, bytes, Blocking::NonBlocking);
    if (outcome.interrupted) throw_if_ending();
    return outcome.written == bytes.size();
}

}  // namespace zolt::platform
