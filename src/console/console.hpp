#pragma once
// The state of the console for one run: the host, console input, whether
// standard output is the console, the screen model and output channel 1
// (with the printer ports).

#include "console/console_input.hpp"
#include "console/output_channel.hpp"
#include "console/screen.hpp"
#include "platform/host.hpp"

namespace zolt::console {

struct Console {
    platform::Host& host;
    bool output_is_console = false;
    Screen screen{host.display};
    ConsoleInput input{host.keyboard, host.streams, screen};
    OutputChannel channel{};
};

// Start-up: whether standard output and standard input are the console (in
// that order), then the screen model.
Console start_console(platform::Host& host);

}  // namespace zolt::console
