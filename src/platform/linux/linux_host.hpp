#pragma once
// The Linux host: the controlling terminal as display and keyboard, the
// standard streams, files, printer ports, the clock and the process. Setting
// it up puts the terminal in raw mode; every end of the process restores it.
// While it lives, memory that runs out where the program cannot report it
// (before its console is made) ends the process with one line on standard
// error and status 255, the terminal restored.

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
