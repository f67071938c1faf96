#pragma once
// Whole writes to a file descriptor.

#include <string_view>

namespace zolt::platform {

// Writes every byte, going on after partial writes, interruptions and a
// full non-blocking descriptor; false when the descriptor refuses (a closed
// pipe, a terminal that hung up), with the rest unwritten.
bool write_all(int fd, std::string_view bytes);

}  // namespace zolt::platform
