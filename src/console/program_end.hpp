#pragma once
// The program's ends: the error report, the break and the normal end. Each
// closes the channel and ends the process through the host. Only the
// program flow calls them: an end found while the program runs is raised
// (a failure by raise_error, the break and the end of redirected input at a
// pause below), and the flow ends the program as the raise says.

#include "console/errors.hpp"

namespace zolt::console {

struct Console;

// Ctrl-C or Ctrl-Break at a prompt, or Ctrl-C as the terminal's signal
// while the program read console input: the flow ends with end_with_break.
struct BreakRaised {};
// Redirected input ended at the pause after a page: the flow ends normally
// with end_program, a failure to close the channel reported at `caller`.
struct InputEndRaised {
    CallSite caller;
};

// Never return: throw BreakRaised and InputEndRaised.
[[noreturn]] void raise_break();
[[noreturn]] void raise_input_end(CallSite caller);

// The report line, the channel closed, the key wait at a console, status 255.
[[noreturn]] void end_with_error(Console& console, const RunError& error);
// "*Break*" at the cursor, the channel closed, the key wait, status 0.
[[noreturn]] void end_with_break(Console& console);
// The channel closed, nothing written, status 0; a failure to close it is
// reported at the caller (see reported_at).
[[noreturn]] void end_program(Console& console, CallSite caller = CallSite::here());
// Told to end by a signal while waiting: the channel closed, so what is held
// for a file is written, and the process ends by the signal.
[[noreturn]] void end_by_signal(Console& console, int signal_number);

}  // namespace zolt::console
