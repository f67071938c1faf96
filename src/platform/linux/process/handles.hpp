#pragma once
// The numbers of the program's own descriptors.

namespace zolt::platform {

// The descriptor, moved above the standard handles when it took the number of
// one that was closed at start (it must not pass for that handle, and a
// child's arrangement of its handles must not overwrite it); -1 stays -1.
int above_standard_handles(int fd);

}  // namespace zolt::platform
