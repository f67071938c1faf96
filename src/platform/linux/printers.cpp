#include "platform/linux/printers.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/descriptors.hpp"
#include "platform/linux/errno_map.hpp"
#include "platform/linux/exit_stack.hpp"

namespace zolt::platform {

namespace {

// The first path of the port that is a character device opening for
// writing; -1 when there is none.
int open_device(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat status;
        if (fstat(fd, &status) == 0 && S_ISCHR(status.st_mode)) return fd;
        ::close(fd);
    }
    return -1;
}

}  // namespace

PrinterDevices default_printer_devices() {
    PrinterDevices devices;
    for (std::size_t n = 0; n < devices.paths.size(); ++n)
        devices.paths[n] = {"/dev/lp" + std::to_string(n), "/dev/usb/lp" + std::to_string(n)};
    return devices;
}

LinuxPrinterPorts::LinuxPrinterPorts(PrinterDevices paths) : devices(std::move(paths)) {}

OpenedFile LinuxPrinterPorts::open(int port) {
    if (port < 1 || port > static_cast<int>(devices.paths.size())) return {-1, false, false, error::device_unavailable};
    const int fd = open_device(devices.paths[static_cast<std::size_t>(port - 1)]);
    if (fd < 0) return {-1, false, false, error::device_unavailable};
    raw_devices.make_raw(fd);
    return {fd, false, true, error::none};
}

ErrorCode LinuxPrinterPorts::write_byte(int handle, std::uint8_t byte) {
    for (;;) {
        if (pending_ending_signal() != 0 && !takes_output_now(handle)) return error::device_timeout;
        const ssize_t n = ::write(handle, &byte, 1);
        if (n == 1) return error::none;
        if (n < 0 && errno == EINTR) {
            throw_if_ending_signal();  // told to end while the printer was not ready
            continue;
        }
        // A write that takes nothing, without a report from the device.
        if (n == 0) return error::device_unavailable;
        return printer_error(errno);
    }
}

void LinuxPrinterPorts::close(int handle) {
    raw_devices.restore(handle);
    ::close(handle);
}

}  // namespace zolt::platform
