#pragma once
// The Linux host: the controlling terminal as display and keyboard, the
// standard streams, files, printer ports, the clock and the process. Setting
// it up puts the terminal in raw mode; every end of the process restores it.

#include <memory>

#include "platform/host.hpp"
#include "platform/linux/printing/printers.hpp"

namespace zolt::platform {

class LinuxHost {
  public:
    explicit LinuxHost(PrinterDevices printers = default_printer_devices());
    ~LinuxHost();
    LinuxHost(const LinuxHost&) = delete;
    LinuxHost& operator=(const LinuxHost&) = delete;

    Host& host();

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace zolt::platform
