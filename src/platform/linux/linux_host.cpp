#include "platform/linux/linux_host.hpp"

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "platform/linux/files/files.hpp"
#include "platform/linux/process/exit_stack.hpp"
#include "platform/linux/process/linux_clock.hpp"
#include "platform/linux/process/linux_process.hpp"
#include "platform/linux/process/signals.hpp"
#include "platform/linux/process/standard_streams.hpp"
#include "platform/linux/process/waiting_write.hpp"
#include "platform/linux/terminal/terminal.hpp"

namespace zolt::platform {

namespace {

constexpr int standard_input = 0;
constexpr int standard_output = 1;
constexpr int standard_error = 2;

// The process's signals set up; gives the exit stack's size before.
std::size_t set_up_signals() {
    if (!handle_process_signals()) throw StartFailure{error::too_many_files, "the signals' wake-up"};
    return exit_stack_size();
}

// The terminal the program would use, opened, or the start fails.
OpenedTerminal opened_terminal() {
    const OpenedTerminal opened = open_terminal(standard_input, standard_output);
    if (opened.lacks_handle) throw StartFailure{error::too_many_files, "the terminal"};
    return opened;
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
          opened(opened_terminal()),
          streams(standard_input, standard_output, opened.stands_in ? opened.fd : -1),
          terminal(start_terminal(opened, streams)),
          printers(std::move(devices)),
          process(display(), streams),
          host{display(), keyboard(), streams, files, printers, clock, process} {}

    // The terminal's, or without one, a display that shows nothing and a
    // keyboard without keys.
    Display& display() { return terminal ? static_cast<Display&>(terminal->display) : no_display; }
    Keyboard& keyboard() { return terminal ? static_cast<Keyboard&>(terminal->keyboard) : no_keyboard; }

    std::size_t exit_mark;
    OpenedTerminal opened;
    LinuxStreams streams;  // before the terminal: its keyboard flushes it
    std::unique_ptr<Terminal> terminal;
    NullDisplay no_display;
    NullKeyboard no_keyboard;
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
        parts_->host.display.flush();
        parts_->streams.flush();
    } catch (const Terminated& terminated) {
        end_by_signal_now(terminated.signal_number);  // told to end while the last output waited
    }
    unwind_exit_stack(parts_->exit_mark);
    restore_signal_actions();
    std::set_terminate(earlier_terminate);
}

Host& LinuxHost::host() { return parts_->host; }

void report_start_failure(const StartFailure& failure, std::string_view report, std::string_view message) {
    if (isatty(standard_output) == 1) {
        write_waiting(standard_output, report, Blocking::InWrite);
        return;
    }
    const std::string line = "zolt: " + std::string(message) + ": no free handle for " + failure.lacking + "\n";
    write_waiting(standard_error, line, Blocking::InWrite);
}

}  // namespace zolt::platform
