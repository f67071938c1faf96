#include "platform/linux/process/linux_process.hpp"

#include <time.h>

#include <cstdlib>

#include "platform/linux/process/exit_stack.hpp"
#include "platform/linux/process/signals.hpp"

namespace zolt::platform {

void LinuxProcess::sleep_briefly() {
    const timespec sleep{0, 100'000'000};
    nanosleep(&sleep, nullptr);
}

void LinuxProcess::exit(int status) {
    // Told to end while it was busy, the program finished what it was doing;
    // it still ends by the signal, as it was asked to.
    if (const int signal_number = ending_signal()) end_by_signal(signal_number);
    display.flush();  // the cursor where the model has it
    streams.flush();
    streams.give_back_unused_input();
    restore_terminal_for_exit();
    std::_Exit(status);
}

void LinuxProcess::end_by_signal(int signal_number) {
    display.flush();  // told to end, these wait for nothing
    streams.flush();
    streams.give_back_unused_input();
    end_by_signal_now(signal_number);
}

}  // namespace zolt::platform
