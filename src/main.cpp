// Zolt: asks for a year and writes its calendar to the display, a printer or a file.

#include "calendar/program_flow.hpp"
#include "platform/linux/linux_host.hpp"

int main() {
    zolt::platform::LinuxHost linux_host;
    zolt::calendar::run_calendar(linux_host.host());
}
