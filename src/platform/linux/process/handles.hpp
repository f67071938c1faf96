#pragma once
// The numbers of the program's own descriptors.

#include <optional>

namespace zolt::platform {

// The descriptor, moved above the standard handles when it took the number of
// one that was closed at start (it must not pass for that handle, and a
// child's arrangement of its handles must not overwrite it); -1 stays -1.
int above_standard_handles(int fd);

struct Pipe {
    int read_end = -1;
    int write_end = -1;
};

// A pipe (pipe2 with O_CLOEXEC and `flags`) whose ends are both above the
// standard handles; nullopt, with nothing left open, when either cannot be had.
std::optional<Pipe> open_pipe(int flags = 0);

}  // namespace zolt::platform
