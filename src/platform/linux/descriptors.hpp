#pragma once
// Whole writes to a file descriptor, and whether a write would wait.

#include <string_view>

namespace zolt::platform {

// Writes every byte, going on after partial writes, interruptions and a
// full non-blocking descriptor; false when the descriptor refuses (a closed
// pipe, a terminal that hung up), with the rest unwritten.
bool write_all(int fd, std::string_view bytes);

// Whether a write to fd would go through without waiting (a regular file
// always does); once the program has been told to end, nothing waits on a
// device that has stopped taking bytes.
bool takes_output_now(int fd);

}  // namespace zolt::platform
