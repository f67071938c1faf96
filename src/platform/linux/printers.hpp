#pragma once
// Printer ports on Linux: LPTn is the first of its device paths that is a
// character device opening for writing.

#include <array>
#include <string>
#include <vector>

#include "platform/host.hpp"
#include "platform/linux/raw_devices.hpp"

namespace zolt::platform {

// For each port 1..3 (index 0..2) the device paths tried in order.
struct PrinterDevices {
    std::array<std::vector<std::string>, 3> paths;
};

// /dev/lp(n-1), then /dev/usb/lp(n-1).
PrinterDevices default_printer_devices();

struct LinuxPrinterPorts final : PrinterPorts {
    explicit LinuxPrinterPorts(PrinterDevices devices = default_printer_devices());
    OpenedFile open(int port) override;
    ErrorCode write_byte(int handle, std::uint8_t byte) override;
    void close(int handle) override;

    PrinterDevices devices;
    RawDevices raw_devices;
};

}  // namespace zolt::platform
