#include "platform/linux/process/standard_streams.hpp"

#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/process/signals.hpp"
#include "platform/linux/process/waiting_write.hpp"

namespace zolt::platform {

namespace {

constexpr std::size_t piece = std::size_t{64} * 1024;

}  // namespace

LinuxStreams::LinuxStreams(int input_handle, int output_handle) : input_fd(input_handle), output_fd(output_handle) {}

namespace {

bool same_terminal(int fd, int other_fd) {
    struct stat a, b;
    return other_fd >= 0 && fstat(fd, &a) == 0 && fstat(other_fd, &b) == 0 && a.st_rdev == b.st_rdev;
}

// The controlling terminal (its session is this process's), or the terminal
// standing in for it. A handle on a file asks the file's file system.
bool is_the_terminal(int fd, int console_fd) {
    const FileSystemCall marked;
    return isatty(fd) == 1 && (tcgetsid(fd) == getsid(0) || same_terminal(fd, console_fd));
}

}  // namespace

bool LinuxStreams::output_is_console() {
    if (!output_console) output_console = is_the_terminal(output_fd, console_fd);
    return *output_console;
}

bool LinuxStreams::input_is_console() {
    if (!input_console) input_console = is_the_terminal(input_fd, console_fd);
    return *input_console;
}

std::optional<std::uint8_t> LinuxStreams::read_byte() {
    flush();  // a prompt is seen before its answer is awaited
    if (input_fd < 0) input_ended = true;
    while (!input_ended) {
        const short ready = wait_beside_signals(input_fd, POLLIN, -1);
        throw_if_ending();
        if (ready == 0) continue;  // woken by another signal
        unsigned char byte;
        // A file on a file system that stopped answering holds the read.
        const ssize_t n = [&] {
            const FileSystemCall marked;
            return ::read(input_fd, &byte, 1);
        }();
        if (n == 1) return byte;
        // Closed or unreadable counts as its end; an interruption is tried again.
        if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) input_ended = true;
    }
    return std::nullopt;
}

void LinuxStreams::write(std::string_view bytes) {
    if (output_refused) return;
    output += bytes;
    if (output.size() >= piece) flush();
}

void LinuxStreams::flush() {
    if (output.empty()) return;
    const FileSystemCall marked;  // standard output may be a file
    if (!output_blocking) {
        struct stat status;
        const bool regular = fstat(output_fd, &status) == 0 && S_ISREG(status.st_mode);
        output_blocking = regular ? Blocking::Never : Blocking::InWrite;
    }
    const WriteOutcome sent = write_waiting(output_fd, output, *output_blocking);
    if (sent.interrupted) {
        output.erase(0, sent.written);  // the rest goes, if it can, on the way out
        throw_if_ending();
    }
    if (sent.written < output.size()) output_refused = true;
    output.clear();
}

}  // namespace zolt::platform
