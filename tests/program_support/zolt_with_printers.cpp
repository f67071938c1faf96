// zolt with its printer ports pointed elsewhere, for the printer tests: the
// arguments are the device paths of LPT1, LPT2 and LPT3 in that order (an
// empty or missing argument leaves that port without a device). Everything
// else is the real program.

#include "calendar/program_flow.hpp"
#include "platform/linux/linux_host.hpp"

int main(int argc, char** argv) {
    zolt::platform::PrinterDevices printers;
    for (int port = 0; port < 3 && port + 1 < argc; ++port) {
        if (argv[port + 1][0] != '\0') printers.paths[static_cast<std::size_t>(port)] = {argv[port + 1]};
    }
    zolt::platform::LinuxHost linux_host(printers);
    zolt::calendar::run_calendar(linux_host.host());
}
