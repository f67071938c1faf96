/*
 * Asks the kernel for the terminal's size and puts it through the range check for reported sizes.
 */
#include "platform/linux/terminal/terminal_size.hpp"

#include <sys/ioctl.h>

namespace zolt::platform {

std::optional<Size> terminal_size(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0) return std::nullopt;
    return usable_size(size.ws_col, size.ws_row);
}

std::optional<Size> usable_size(int columns, int rows) {
    constexpr int most = 1000;
    // 80 x 1 is refused, 1 x 2 passes.
    if (columns < 1 || columns > most || rows < 2 || rows > most) return std::nullopt;
    return Size{columns, rows};
}

}  // namespace zolt::platform
