#pragma once
// The program's ends: the error report, the break and the normal end. Each
// closes the channel and ends the process through the host.

#include "console/errors.hpp"

namespace zolt::console {

struct Console;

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
