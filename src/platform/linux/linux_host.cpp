#include "platform/linux/linux_host.hpp"

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <string_view>

#include "platform/linux/files/files.hpp"
#include "platform/linux/process/exit_stack.hpp"
#include "platform/linux/process/linux_clock.hpp"
#include "platform/linux/process/linux_process.hpp"
#include "platform/linux/process/signals.hpp"
#include "platform/linux/process/standard_streams.hpp"
#include "platform/linux/terminal/terminal.hpp"

namespace zolt::platform {

namespace {

// The process's signals set up; gives the exit stack's size before.
std::size_t set_up_signals() {
    handle_process_signals();
    return exit_stack_size();
}

std::terminate_handler earlier_terminate = nullptr;

// Memory ran out where the program cannot report it (in the host's set-up,
// or as the console makes its screen, before the first prompt): the
// terminal given back, one line on standard error, status 255, as after a
// report. Told to end meanwhile, the process ends by the signal.
[[noreturn]] void end_out_of_memory() {
    if (const int signal_number = ending_signal()) end_by_signal_now(signal_number);
    restore_terminal_for_exit();
    constexpr std::string_view line = "zolt: Out of string space (not enough memory)\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
    _exit(255);
}

// An exception nothing caught: running out of memory ends as above;
// anything else as it did (by SIGABRT, whose handler restores the terminal).
[[noreturn]] void end_uncaught() {
    if (const std::exception_ptr escaped = std::current_exception()) {
        try {
            std::rethrow_exception(escaped);
        } catch (const std::bad_alloc&) {
            end_out_of_memory();
        } catch (...) {
        }
    }
    if (earlier_terminate != nullptr) earlier_terminate();
    std::abort();
}

}  // namespace

struct LinuxHost::Parts {
    explicit Parts(PrinterDevices devices)
        : exit_mark(set_up_signals()),
          terminal(start_terminal(streams)),
          printers(std::move(devices)),
          process(*terminal.display, streams),
          host{*terminal.display, *terminal.keyboard, streams, files, printers, clock, process} {}

    LinuxStreams streams;  // first: the terminal's keyboard flushes it
    std::size_t exit_mark;
    Terminal terminal;
    LinuxFileSystem files;
    LinuxPrinterPorts printers;
    LinuxClock clock;
    LinuxProcess process;
    Host host;
};

LinuxHost::LinuxHost(PrinterDevices printers) {
    earlier_terminate = std::set_terminate(end_uncaught);
    try {
        parts_ = std::make_unique<Parts>(std::move(printers));
    } catch (const Terminated& terminated) {
        // Told to end while the terminal was asked where its cursor is.
        end_by_signal_now(terminated.signal_number);
    }
}

LinuxHost::~LinuxHost() {
    try {
        parts_->terminal.display->flush();
        parts_->streams.flush();
    } catch (const Terminated& terminated) {
        end_by_signal_now(terminated.signal_number);  // told to end while the last output waited
    }
    unwind_exit_stack(parts_->exit_mark);
    restore_signal_actions();
    std::set_terminate(earlier_terminate);
}

Host& LinuxHost::host() { return parts_->host; }

}  // namespace zolt::platform
