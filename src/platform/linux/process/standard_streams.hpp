#pragma once
// Standard input and output on Linux: a handle is the console when it is the
// controlling terminal (another terminal is as redirected as a file). Output is collected and written in large pieces,
// before input is awaited and when the program ends.

#include <optional>
#include <string>

#include "platform/host.hpp"
#include "platform/linux/process/waiting_write.hpp"

namespace zolt::platform {

struct LinuxStreams final : StandardStreams {
    // `console_fd`: a terminal standing in for the controlling terminal,
    // or -1.
    explicit LinuxStreams(int input_fd = 0, int output_fd = 1, int console_fd = -1);

    bool output_is_console() override;
    bool input_is_console() override;
    // One byte per read(2), so input shared with whatever runs after the
    // program is never taken beyond what the program uses; the end at the
    // end of input and when it cannot be read. A break (SIGINT while the
    // terminal's signal keys work) or the program going on after a stop
    // comes instead of a byte, while it waits or before it does.
    InputByte read_byte() override;
    // A closed pipe or handle takes nothing more and is no failure.
    void write(std::string_view bytes) override;
    // Sends what write() collected, waiting for a pipe or terminal that
    // takes it slowly (Terminated when told to end meanwhile); told to end,
    // what it does not take at once is dropped.
    void flush();

    int input_fd;
    int output_fd;
    // Without a controlling terminal (a sandbox, a chroot), the terminal that
    // stands in for it: a handle on the same terminal is the console.
    int console_fd;
    std::optional<bool> output_console;
    std::optional<bool> input_console;
    bool input_ended = false;
    std::string output;
    bool output_refused = false;
    std::optional<Blocking> output_blocking;  // found at the first flush
};

}  // namespace zolt::platform
