// zolt with its printer ports pointed elsewhere, for the printer tests: the
// first three arguments are the device paths of LPT1, LPT2 and LPT3 in that
// order (an empty or missing argument leaves that port without a device).
// A fourth argument, a number of milliseconds, sends a port without a
// device to the print spooler, whose commands have that long to answer.
// Everything else is the real program.

#include <string>

#include "calendar/program_flow.hpp"
#include "platform/linux/linux_host.hpp"

int main(int argc, char** argv) {
    zolt::platform::PrinterDevices printers;
    for (int port = 0; port < 3 && port + 1 < argc; ++port) {
        if (argv[port + 1][0] != '\0') printers.paths[static_cast<std::size_t>(port)] = {argv[port + 1]};
    }
    if (argc > 4) {
        printers.spooler = true;
        printers.spooler_answer_limit_ms = std::stoi(argv[4]);
    }
    zolt::platform::LinuxHost linux_host(printers);
    zolt::calendar::run_calendar(linux_host.host());
}
