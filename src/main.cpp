// Zolt: asks for a year and writes its calendar to the display, a printer or a file.

#include "calendar/program_flow.hpp"
#include "command_line.hpp"
#include "console/errors.hpp"
#include "platform/linux/linux_host.hpp"

int main(int argc, char** argv) {
    if (argc > 1) return zolt::answer_arguments(argc, argv);
    try {
        zolt::platform::LinuxHost linux_host;
        zolt::calendar::run_calendar(linux_host.host());
    } catch (const zolt::platform::StartFailure& failure) {
        // Nothing of the calendar has run: the failure's report, and the
        // status of every report.
        zolt::platform::report_start_failure(failure,
                                             zolt::console::error_report_text(zolt::console::run_error(failure.code)),
                                             zolt::console::message_text(failure.code));
        return 255;
    }
}
