/*
 * Swaps a descriptor numbered 0 to 2 for a copy at 3 or above, and passes both ends of a new pipe
 * through that.
 */
#include "platform/linux/process/handles.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace zolt::platform {

int above_standard_handles(int fd) {
    if (fd < 0 || fd > 2) return fd;
    // A plain duplicate would lose close-on-exec; O_NONBLOCK carries over by itself.
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

std::optional<Pipe> open_pipe(int flags) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | flags) != 0) return std::nullopt;
    const Pipe pipe{above_standard_handles(ends[0]), above_standard_handles(ends[1])};
    if (pipe.read_end >= 0 && pipe.write_end >= 0) return pipe;
    // A failed move has already closed its original, so at most one end is open here.
    for (const int end : {pipe.read_end, pipe.write_end})
        if (end >= 0) ::close(end);
    return std::nullopt;
}

}  // namespace zolt::platform
