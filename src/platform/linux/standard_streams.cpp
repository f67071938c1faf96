/*
 * Output collects in memory and goes out at 64 KiB or before input is awaited; input is taken one
 * byte per read, so a shared pipe keeps what the program has not asked for. Each direction has a
 * one-way flag: once input has ended or output was refused, later calls give nullopt or drop their
 * bytes.
 */
#include "platform/linux/standard_streams.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/descriptors.hpp"

namespace zolt::platform {

namespace {

constexpr std::size_t piece = 64 * 1024;

}  // namespace

LinuxStreams::LinuxStreams(int input_fd, int output_fd) : input_fd(input_fd), output_fd(output_fd) {}

bool LinuxStreams::output_is_console() {
    if (!output_console) output_console = isatty(output_fd) == 1;
    return *output_console;
}

bool LinuxStreams::input_is_console() {
    if (!input_console) input_console = isatty(input_fd) == 1;
    return *input_console;
}

std::optional<std::uint8_t> LinuxStreams::read_byte() {
    flush();  // a prompt is seen before its answer is awaited
    while (!input_ended) {
        unsigned char byte;
        const ssize_t n = ::read(input_fd, &byte, 1);
        if (n == 1) return byte;
        if (n == 0) {
            input_ended = true;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A non-blocking handle has no byte yet: poll sleeps without limit instead of
            // spinning, and the next read finds out what woke it.
            pollfd ready{input_fd, POLLIN, 0};
            ::poll(&ready, 1, -1);
        } else if (errno != EINTR) {
            input_ended = true;  // closed or unreadable: as its end
        }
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
    if (!write_all(output_fd, output)) output_refused = true;
    output.clear();
}

}  // namespace zolt::platform
