#include "console/runtime.hpp"

namespace zolt::console {

Runtime start_console(platform::Host& host) {
    Runtime rt{host};
    // Standard output is asked first, then standard input.
    rt.flags.output_is_console = host.streams.output_is_console();
    rt.flags.input_is_console = host.streams.input_is_console();
    start_screen(rt);
    return rt;
}

}  // namespace zolt::console
