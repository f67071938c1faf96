#include "platform/linux/linux_process.hpp"

#include <time.h>

#include <csignal>

#include <cstdlib>

#include "platform/linux/exit_stack.hpp"

namespace zolt::platform {

void LinuxProcess::sleep_briefly() {
    const timespec sleep{0, 100'000'000};
    nanosleep(&sleep, nullptr);
}

void LinuxProcess::exit(int status) {
    // Told to end while it was busy, the program finished what it was doing;
    // it still ends by the signal, as it was asked to.
    if (const int signal_number = pending_ending_signal()) end_by_signal(signal_number);
    display.flush();  // the cursor where the model has it
    streams.flush();
    unwind_exit_stack();
    std::_Exit(status);
}

void LinuxProcess::end_by_signal(int signal_number) {
    display.flush();
    streams.flush();
    unwind_exit_stack();  // also gives the signal its earlier action back
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    raise(signal_number);
    std::_Exit(128 + signal_number);  // the signal's action was to go on
}

}  // namespace zolt::platform
