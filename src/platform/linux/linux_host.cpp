#include "platform/linux/linux_host.hpp"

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
}

Host& LinuxHost::host() { return parts_->host; }

}  // namespace zolt::platform
