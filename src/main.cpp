// Zolt: asks for a year and writes its calendar to the display, a printer or a file.

#include "calendar/program_flow.hpp"
#include "command_line.hpp"
#include "platform/linux/linux_host.hpp"

int main(int argc, char** argv) {
    if (argc > 1) return zolt::answer_arguments(argc, argv);
    zolt::platform::LinuxHost linux_host;
    zolt::calendar::run_calendar(linux_host.host());
}
