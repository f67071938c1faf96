#pragma once
// Whole writes to a descriptor that may make the program wait (a terminal, a
// pipe, a device), whose waits are in poll(2), beside the signals' wake-up,
// so that an ending signal ends a write that cannot go on.

#include <cstddef>
#include <string_view>

namespace zolt::platform {

struct WriteOutcome {
    std::size_t written = 0;
    int error = 0;  // the errno of a refused write; 0 otherwise
    // An ending signal came while the write waited: the caller, once it has
    // taken note of what was written, throws Terminated.
    bool interrupted = false;
    bool dropped = false;  // told to end before, the descriptor took no more at once
};

// How a write to the descriptor can wait: not at all (a regular file); in
// write(2) itself (a pipe or device shared with others, or one without
// O_NONBLOCK: it is written in pieces that poll(2) has found room for); or
// only in poll(2) (O_NONBLOCK, on the program's own open of the terminal).
enum class Blocking { Never, InWrite, NonBlocking };

// Writes every byte, going on after partial writes and interruptions. An
// ending signal that comes while it waits ends it (interrupted); once one
// has come, it waits no more and drops what the descriptor does not take at
// once. A write that takes nothing, or a refusal, ends it early.
WriteOutcome write_waiting(int fd, std::string_view bytes, Blocking blocking);

// write_waiting to the terminal's non-blocking descriptor: whether every byte
// went; throws Terminated when interrupted.
bool write_all(int fd, std::string_view bytes);

}  // namespace zolt::platform
