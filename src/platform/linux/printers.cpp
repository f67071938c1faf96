#include "platform/linux/printers.hpp"

#include <stdexcept>

namespace zolt::platform {

PrinterDevices default_printer_devices() {
    PrinterDevices devices;
    for (int n = 0; n < 3; ++n)
        devices.paths[n] = {"/dev/lp" + std::to_string(n), "/dev/usb/lp" + std::to_string(n)};
    return devices;
}

LinuxPrinterPorts::LinuxPrinterPorts(PrinterDevices devices) : devices(std::move(devices)) {}
OpenedFile LinuxPrinterPorts::open(int) { throw std::logic_error("not built yet"); }
ErrorCode LinuxPrinterPorts::write_byte(int, std::uint8_t) { throw std::logic_error("not built yet"); }
void LinuxPrinterPorts::close(int) {}

}  // namespace zolt::platform
