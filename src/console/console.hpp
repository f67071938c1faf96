#pragma once
// The state of the console for one run: the host, console input, whether
// standard output is the console, the screen model, output channel 1 and the
// printer ports.

#include <array>

#include "console/console_input.hpp"
#include "console/output_channel.hpp"
#include "console/screen.hpp"
#include "platform/host.hpp"

namespace zolt::console {

struct Console {
    platform::Host& host;
    bool output_is_console = false;
    ConsoleInput input{host.keyboard, host.streams, host.display};
    Screen screen{};
    OutputChannel channel{};
    std::array<PrinterPort, 4> ports{};  // 1..3
};

// Start-up: whether standard output and standard input are the console (in
// that order), then the screen model.
Console start_console(platform::Host& host);

}  // namespace zolt::console
