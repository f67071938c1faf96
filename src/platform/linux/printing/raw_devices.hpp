#pragma once
// Terminals written as devices (a terminal standing in for a printer, or one
// named as the output file) pass every byte unchanged in raw mode; each gets
// its own mode back when it is closed, so no terminal is left raw.

#include <termios.h>

#include <utility>
#include <vector>

namespace zolt::platform {

struct RawDevices {
    // Raw mode for a terminal; anything else is left alone.
    void make_raw(int fd);
    // The mode the terminal had before make_raw; call before closing fd.
    void restore(int fd);

    std::vector<std::pair<int, termios>> saved;
};

}  // namespace zolt::platform
