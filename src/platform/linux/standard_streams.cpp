#include "platform/linux/standard_streams.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/descriptors.hpp"

namespace zolt::platform {

namespace {

constexpr std::size_t piece = 64 * 1024;

}  // namespace

LinuxStreams::LinuxStreams(int input_fd, int output_fd)
    : input_fd(input_fd), output_fd(output_fd), input(piece) {}

bool LinuxStreams::output_is_console() {
    if (!output_console) output_console = isatty(output_fd) == 1;
    return *output_console;
}

bool LinuxStreams::input_is_console() {
    if (!input_console) input_console = isatty(input_fd) == 1;
    return *input_console;
}

std::optional<std::uint8_t> LinuxStreams::read_byte() {
    while (input_position == input_length && !input_ended) {
        flush();  // a prompt is seen before its answer is awaited
        const ssize_t n = ::read(input_fd, input.data(), input.size());
        input_position = 0;
        input_length = n > 0 ? static_cast<std::size_t>(n) : 0;
        if (n == 0) {
            input_ended = true;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{input_fd, POLLIN, 0};
            ::poll(&ready, 1, -1);
        } else if (n < 0 && errno != EINTR) {
            input_ended = true;  // closed or unreadable: as its end
        }
    }
    if (input_position == input_length) return std::nullopt;
    return static_cast<std::uint8_t>(input[input_position++]);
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
