#pragma once
// The state of the console for one run: the host, the console flags, the
// screen model, output channel 1 and the printer ports.

#include <array>

#include "console/output_channel.hpp"
#include "console/screen.hpp"
#include "platform/host.hpp"

namespace zolt::console {

struct ConsoleFlags {
    bool input_is_console = false;
    bool output_is_console = false;
};

struct Console {
    platform::Host& host;
    ConsoleFlags flags{};
    Screen screen{};
    OutputChannel channel{};
    std::array<PrinterPort, 4> ports{};  // 1..3
    // Redirected input: the last byte taken was a carriage return, so a line
    // feed right after it belongs to that line end.
    bool after_input_carriage_return = false;
};

// Start-up: the console flags (standard output first), then the screen model.
Console start_console(platform::Host& host);

}  // namespace zolt::console
