#include "platform/linux/terminal/terminal.hpp"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/linux/printing/raw_devices.hpp"
#include "platform/linux/process/exit_stack.hpp"
#include "platform/linux/process/handles.hpp"
#include "platform/linux/process/signals.hpp"
#include "platform/linux/terminal/terminal_display.hpp"
#include "platform/linux/terminal/terminal_keyboard.hpp"

namespace zolt::platform {

namespace {

constexpr std::chrono::milliseconds report_wait{200};

// Every key arrives as its bytes at once: no echo, no line editing, no
// signals from Ctrl-C, Ctrl-Z and Ctrl-\, no flow control, no
// translation of Enter; reads never block (poll(2) does the waiting).
termios raw_modes(termios modes) {
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 0;
    return modes;
}

// The controlling terminal; without one that can be opened (a sandbox, a
// chroot), the terminal that standard output or standard input is, which
// then counts as the console. /dev/tty is opened non-blocking, as this open
// is the program's own: a terminal that stops taking output makes the
// program wait in poll(2), where a signal reaches it, and the restore on the
// way out never waits.
int open_terminal(LinuxStreams& streams) {
    const int fd = above_standard_handles(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd >= 0) return fd;
    for (const int standard : {streams.output_fd, streams.input_fd}) {
        if (standard < 0 || isatty(standard) != 1) continue;
        const int copy = fcntl(standard, F_DUPFD_CLOEXEC, 3);
        if (copy < 0) continue;
        streams.console_fd = copy;
        return copy;
    }
    return -1;
}

// The Linux console takes neither DECRQSS nor DECRQM: it would show the
// questions' letters.
bool is_linux_console(int fd) {
    char type = 0;
    return ioctl(fd, KDGKBTYPE, &type) == 0;
}

// Bytes the terminal already holds were typed under the modes found: with
// ICRNL, the terminal turned their Enter into a line feed.
int cooked_bytes_waiting(int fd, const termios& found) {
    int waiting = 0;
    if ((found.c_iflag & ICRNL) == 0 || ioctl(fd, FIONREAD, &waiting) != 0) return 0;
    return waiting;
}

// The cursor's look as it was: the style the terminal reported, else its
// default style.
std::string cursor_restore(const std::optional<int>& style) {
    std::string bytes = "\x1b[?25h\x1b[";
    if (!style)
        bytes += '0';
    else if (*style >= 0)
        bytes += std::to_string(std::min(*style, 99));
    return bytes + " q";
}

// The keypad back to its numeric forms (terminfo's rmkx), and Alt as it was:
// mode 1036 is switched off again unless it was set (DECRQM's 1 and 3).
std::string keys_restore(const std::optional<int>& meta_sends_esc) {
    std::string bytes = "\x1b[?1l\x1b>";
    if (!meta_sends_esc || (*meta_sends_esc != 1 && *meta_sends_esc != 3)) bytes += "\x1b[?1036l";
    return bytes;
}

Terminal no_terminal() { return {std::make_unique<NullDisplay>(), std::make_unique<NullKeyboard>()}; }

}  // namespace

Terminal start_terminal(LinuxStreams& streams) {
    const int fd = open_terminal(streams);
    if (fd < 0) return no_terminal();
    termios found;
    // A run with neither standard handle on the terminal (a batch job, maybe
    // in the background) leaves the terminal alone: the display is a model.
    if ((!streams.output_is_console() && !streams.input_is_console()) || tcgetattr(fd, &found) != 0) {
        if (streams.console_fd == fd) streams.console_fd = -1;
        ::close(fd);
        return no_terminal();
    }

    push_undo_close(fd);
    handle_terminal_signals();
    push_undo_modes(fd, found);
    const termios raw = raw_modes(found);
    set_modes_after_output(fd, raw);

    const std::optional<Size> size = terminal_size(fd);
    const int columns = size ? size->columns : 80;
    const int rows = size ? size->rows : 25;

    // The display first, so that the questions go out through its buffer.
    auto display = std::make_unique<TerminalDisplay>(fd, columns, rows, std::nullopt);
    auto keyboard = std::make_unique<TerminalKeyboard>(fd, &streams);
    keyboard->decoder.cooked_bytes_left = cooked_bytes_waiting(fd, found);
    std::optional<Position> start = ask_terminal(*keyboard, *display, !is_linux_console(fd), report_wait);
    if (start) start = Position{std::clamp(start->row, 1, rows), std::clamp(start->column, 1, columns)};

    // Undone in reverse: the region and autowrap (the cursor saved and put
    // back, as resetting the region moves it home), the keys, then the
    // cursor's look.
    push_undo_write(fd, cursor_restore(keyboard->cursor_style));
    push_undo_write(fd, keys_restore(keyboard->meta_sends_esc));
    push_undo_write(fd,
                    "\x1b"
                    "7"
                    "\x1b[r"
                    "\x1b"
                    "8"
                    "\x1b[?7h");
    // Sent with the first flush, with the cursor placed where the model has it.
    display->start_ = start;
    display->pending += terminal_setup(rows);
    keyboard->raw_modes = raw;
    keyboard->display = display.get();
    return {std::move(display), std::move(keyboard)};
}

}  // namespace zolt::platform
