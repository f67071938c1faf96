#include "console/console.hpp"

namespace zolt::console {

Console start_console(platform::Host& host) {
    Console console{host};
    // Standard output is asked first, then standard input.
    console.output_is_console = host.streams.output_is_console();
    console.input.is_console = host.streams.input_is_console();
    start_screen(console.screen);
    return console;
}

}  // namespace zolt::console
