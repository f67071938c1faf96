#include "platform/linux/linux_process.hpp"

#include <time.h>

#include <cstdlib>

#include "platform/linux/exit_stack.hpp"

namespace zolt::platform {

void LinuxProcess::pause_briefly() {
    const timespec pause{0, 100'000'000};
    nanosleep(&pause, nullptr);
}

void LinuxProcess::exit(int status) {
    display.flush();  // the cursor where the model has it
    streams.flush();
    unwind_exit_stack();
    std::_Exit(status);
}

}  // namespace zolt::platform
