#pragma once
// Printer ports on Linux: LPTn is the first of its device paths that is a
// character device opening for writing; without one, a job for the print
// spooler's destination of the port (see spooler.hpp).

#include <array>
#include <string>
#include <vector>

#include "platform/host.hpp"
#include "platform/linux/printing/raw_devices.hpp"
#include "platform/linux/printing/spooler.hpp"

namespace zolt::platform {

// For each port 1..3 (index 0..2) the device paths tried in order,
// whether a port without a device prints through the spooler, and how long
// a spooler command may give no answer (see spooler.hpp).
struct PrinterDevices {
    std::array<std::vector<std::string>, 3> paths;
    bool spooler = false;
    int spooler_answer_limit_ms = platform::spooler_answer_limit_ms;
};

// /dev/lp(n-1), then /dev/usb/lp(n-1), then the spooler.
PrinterDevices default_printer_devices();

struct LinuxPrinterPorts final : PrinterPorts {
    explicit LinuxPrinterPorts(PrinterDevices devices = default_printer_devices());
    OpenedPrinter open(int port) override;
    ErrorCode write(int handle, std::string_view bytes) override;
    ErrorCode close(int handle) override;

    PrinterDevices devices;
    RawDevices raw_devices;
    std::vector<SpoolerJob> jobs;  // open spooler jobs; a job's handle is its pipe to lp
};

}  // namespace zolt::platform
