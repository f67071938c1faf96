#pragma once
// The Linux host: the controlling terminal as display and keyboard, the
// standard streams, files, printer ports, the clock and the process. Setting
// it up puts the terminal in raw mode; every end of the process restores it.
// A start gets everything the program needs, or it fails before it has
// changed anything of the terminal.
// While it lives, memory that runs out where the program cannot report it
// (before its console is made) ends the process with one line on standard
// error and status 255, the terminal restored.

#include <memory>
#include <string_view>

#include "platform/host.hpp"
#include "platform/linux/printing/printers.hpp"

namespace zolt::platform {

// What a failed start lacks: a free handle for the signals' wake-up, or for
// the terminal that a standard handle is.
struct StartFailure {
    ErrorCode code;       // the run-time error it is
    const char* lacking;  // what has no handle, for a reader
};

// Tells of a failed start where it is seen: `report` (the error report of
// the failure's code) on standard output when that is a terminal, which
// shows it as it is; else one line on standard error, with the error's
// `message` and what the start lacks.
void report_start_failure(const StartFailure& failure, std::string_view report, std::string_view message);

class LinuxHost {
  public:
    // Throws StartFailure when the start lacks something.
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
