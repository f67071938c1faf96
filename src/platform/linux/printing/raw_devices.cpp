#include "platform/linux/printing/raw_devices.hpp"

#include <algorithm>
#include <cerrno>

#include "platform/linux/process/signals.hpp"

namespace zolt::platform {

void set_modes_after_output(int fd, const termios& modes) {
    for (;;) {
        // The drain waits for a terminal whose output has stopped.
        begin_blocking_call();
        const int set = tcsetattr(fd, ending_signal() != 0 ? TCSANOW : TCSADRAIN, &modes);
        const int failure = errno;
        end_blocking_call();
        if (set == 0 || failure != EINTR) return;
    }
}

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
    saved.erase(found);
}

}  // namespace zolt::platform
