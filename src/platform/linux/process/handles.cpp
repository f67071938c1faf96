#include "platform/linux/process/handles.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace zolt::platform {

int above_standard_handles(int fd) {
    if (fd < 0 || fd > 2) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

}  // namespace zolt::platform
