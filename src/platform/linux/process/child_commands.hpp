#pragma once
// Commands the program starts (the print spooler's lpstat and lp), each in
// a session of its own: waited for beside the signals' wake-up, against a
// deadline, and never left running. A command that has to go gets SIGTERM,
// then SIGKILL after a short grace, each sent to its whole session.

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace zolt::platform {

// A time on the monotonic clock, in milliseconds.
struct Deadline {
    std::int64_t at_ms = 0;
};

Deadline deadline_in(int milliseconds);
// What is left until the deadline, 0 once it has passed.
int milliseconds_left(Deadline deadline);

struct ChildCommand {
    pid_t pid = -1;   // also its session's and process group's number
    int ended = -1;   // a pidfd, readable once it has ended; -1: its end is polled for
    int status = -1;  // its wait status, once reaped
};

// Starts argv[0], found on PATH, in a session of its own, with `input` as
// its standard input and `output` as its standard output (-1: /dev/null)
// and its standard error on /dev/null: nothing it says reaches the screen,
// it has no terminal to ask a password on, and a signal meant for the
// program (a break, a hang-up, one sent to the program's process group)
// does not cut its work short. The signals the program ignores are its
// defaults again. `c_locale`: its words in the C locale, whatever the
// user's is. nullopt when it cannot be started.
std::optional<ChildCommand> start_command(const char* const argv[], int input, int output, bool c_locale);

// Waits until the command has ended or the deadline has passed; whether it
// ended (it is then reaped: ask exited_well). Until the program is told to
// end the wait is beside the signals' wake-up, and an ending signal ends it
// early; once told to end it is a plain wait, which a second signal cuts
// short from its handler anyway.
bool wait_for_command(ChildCommand& command, Deadline deadline);

// Whether the reaped command exited with status 0.
bool exited_well(const ChildCommand& command);

// Ends the command and whatever it left in its session: SIGTERM (and SIGCONT,
// for one that is stopped), SIGKILL after a short grace, then reaped. A
// process the kernel holds even against SIGKILL is given up on after a
// while rather than waited for.
void end_command(ChildCommand& command);

}  // namespace zolt::platform
