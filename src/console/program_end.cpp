#include "console/program_end.hpp"

#include <cstdlib>

#include "console/output_channel.hpp"
#include "console/runtime.hpp"
#include "console/screen.hpp"

namespace zolt::console {

namespace {

constexpr int status_normal = 0;
constexpr int status_error = 255;

// After a report the channel is closed as well as it can be; a failure of
// its own is not reported again.
void close_after_report(Runtime& rt) {
    try {
        close_all_channels(rt);
    } catch (const RunError&) {
    }
}

// A person at the console gets to read the report before the program ends.
void await_key_at_console(Runtime& rt) {
    if (!rt.flags.input_is_console || !rt.flags.output_is_console) return;
    write_direct(rt, "\r\nHit any key to return to system");
    rt.host.process.pause_briefly();
    rt.host.keyboard.discard_typeahead();
    // The question shows only now, so a key pressed once it is seen counts.
    wait_key(rt);
    rt.host.keyboard.discard_typeahead();
    write_direct(rt, "\r\n");
}

[[noreturn]] void exit_program(Runtime& rt, int status) {
    rt.host.display.flush();
    rt.host.process.exit(status);
    std::abort();  // a host's exit never returns; nothing may run on if one did
}

}  // namespace

void report_error(Runtime& rt, const RunError& error) {
    write_direct(rt, error_report(error));
    close_after_report(rt);
    await_key_at_console(rt);
    exit_program(rt, status_error);
}

void report_break(Runtime& rt) {
    rt.host.keyboard.discard_typeahead();
    write_direct(rt, "*Break*");
    close_after_report(rt);
    await_key_at_console(rt);
    exit_program(rt, status_normal);
}

void end_program(Runtime& rt) {
    try {
        close_all_channels(rt);
    } catch (const RunError& error) {
        // The last block not written is a failure, not a normal end.
        report_error(rt, error);
    }
    exit_program(rt, status_normal);
}

void end_by_signal(Runtime& rt, int signal_number) {
    close_after_report(rt);
    rt.host.display.flush();
    rt.host.process.end_by_signal(signal_number);
    std::abort();
}

}  // namespace zolt::console
