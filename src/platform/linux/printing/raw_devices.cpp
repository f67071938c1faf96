/*
 * Keeps the mode each terminal had before the switch to raw, listed by descriptor, until restore
 * puts it back; other descriptors are never listed.
 */
#include "platform/linux/printing/raw_devices.hpp"

#include <algorithm>

#include "platform/linux/terminal/terminal_modes.hpp"

namespace zolt::platform {

void RawDevices::make_raw(int fd) {
    termios mode;
    if (tcgetattr(fd, &mode) != 0) return;
    saved.emplace_back(fd, mode);
    cfmakeraw(&mode);
    tcsetattr(fd, TCSANOW, &mode);
}

void RawDevices::restore(int fd) {
    const auto found = std::find_if(saved.begin(), saved.end(), [fd](const auto& entry) { return entry.first == fd; });
    if (found == saved.end()) return;
    set_modes_after_output(fd, found->second);
    // Descriptor numbers are used again, so an entry left here could match a later file.
    saved.erase(found);
}

}  // namespace zolt::platform
