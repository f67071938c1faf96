#include "console/program_end.hpp"

#include <cstdlib>

#include "console/console.hpp"
#include "console/console_input.hpp"
#include "console/console_output.hpp"
#include "console/output_channel.hpp"

namespace zolt::console {

namespace {

constexpr int status_normal = 0;
constexpr int status_error = 255;

// After a report the channel is closed as well as it can be; a failure of
// its own is not reported again.
void close_after_report(Console& console) {
    try {
        close_all_channels(console);
    } catch (const RunError&) {
    }
}

// A person at the console gets to read the report before the program ends.
void await_key_at_console(Console& console) {
    if (!console.input.is_console || !console.output_is_console) return;
    write_direct(console, "\r\nHit any key to return to system");
    console.host.process.sleep_briefly();
    discard_typeahead(console.input);
    // The question shows only now, so a key pressed once it is seen counts.
    read_key(console.input, KeyRead::AnyKey);
    discard_typeahead(console.input);
    write_direct(console, "\r\n");
}

[[noreturn]] void exit_program(Console& console, int status) {
    console.host.display.flush();
    console.host.process.exit(status);
    std::abort();  // a host's exit never returns; nothing may run on if one did
}

}  // namespace

void raise_break() { throw BreakRaised{}; }

void raise_input_end(CallSite caller) { throw InputEndRaised{caller}; }

void end_with_error(Console& console, const RunError& error) {
    write_direct(console, error_report_text(error));
    close_after_report(console);
    await_key_at_console(console);
    exit_program(console, status_error);
}

void end_with_break(Console& console) {
    discard_typeahead(console.input);
    write_direct(console, "*Break*");
    close_after_report(console);
    await_key_at_console(console);
    exit_program(console, status_normal);
}

void end_program(Console& console, CallSite caller) {
    try {
        close_all_channels(console);
    } catch (const RunError& error) {
        // The last block not written is a failure, not a normal end.
        end_with_error(console, run_error(error.code, caller));
    }
    exit_program(console, status_normal);
}

void end_by_signal(Console& console, int signal_number) {
    close_after_report(console);
    console.host.display.flush();
    console.host.process.end_by_signal(signal_number);
    std::abort();
}

}  // namespace zolt::console
