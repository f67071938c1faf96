#pragma once
// The controlling terminal as display and keyboard: raw mode for the whole
// run, the size and the cursor position found at start, the scroll region of
// the text window and autowrap off; each step's undo goes on the exit stack.

#include <memory>

#include "platform/host.hpp"
#include "platform/linux/process/standard_streams.hpp"

namespace zolt::platform {

struct Terminal {
    std::unique_ptr<Display> display;
    std::unique_ptr<Keyboard> keyboard;
};

// Opens /dev/tty and sets it up; without a terminal, a display that shows
// nothing and a keyboard without keys.
Terminal start_terminal(LinuxStreams& streams);

}  // namespace zolt::platform
