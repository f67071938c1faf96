#pragma once
// The process on Linux: the short sleep, and the end with its status after
// the display and standard output are flushed and the exit stack has
// restored the terminal.

#include "platform/host.hpp"
#include "platform/linux/process/standard_streams.hpp"

namespace zolt::platform {

struct LinuxProcess final : Process {
    LinuxProcess(Display& flushed_display, LinuxStreams& flushed_streams)
        : display(flushed_display), streams(flushed_streams) {}
    void sleep_briefly() override;  // 100 ms
    [[noreturn]] void exit(int status) override;
    [[noreturn]] void end_by_signal(int signal_number) override;

    Display& display;
    LinuxStreams& streams;
};

}  // namespace zolt::platform
