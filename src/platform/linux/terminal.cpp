#include "platform/linux/terminal.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/linux/exit_stack.hpp"
#include "platform/linux/terminal_display.hpp"
#include "platform/linux/terminal_keyboard.hpp"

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

// /dev/tty above the standard handles: with one of them closed at start, the
// terminal must not take its number and pass for it.
int open_terminal() {
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 || fd > 2) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

Terminal no_terminal() { return {std::make_unique<NullDisplay>(), std::make_unique<NullKeyboard>()}; }

}  // namespace

Terminal start_terminal(LinuxStreams& streams) {
    const int fd = open_terminal();
    if (fd < 0) return no_terminal();
    termios found;
    if (tcgetattr(fd, &found) != 0) {
        ::close(fd);
        return no_terminal();
    }

    push_undo_close(fd);
    push_undo_modes(fd, found);
    const termios raw = raw_modes(found);
    tcsetattr(fd, TCSADRAIN, &raw);

    winsize size{};
    const bool sized = ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row >= 2 && size.ws_col >= 1;
    const int columns = sized ? size.ws_col : 80;
    const int rows = sized ? size.ws_row : 25;

    auto keyboard = std::make_unique<TerminalKeyboard>(fd, &streams);
    std::optional<Position> start = request_cursor_position(*keyboard, report_wait);
    if (start) start = Position{std::clamp(start->row, 1, rows), std::clamp(start->column, 1, columns)};

    // Undone in reverse: the region and autowrap (the cursor saved and put
    // back, as resetting the region moves it home), then the cursor's look.
    push_undo_write(fd, "\x1b[?25h\x1b[0 q");
    push_undo_write(fd,
                    "\x1b"
                    "7"
                    "\x1b[r"
                    "\x1b"
                    "8"
                    "\x1b[?7h");
    // Sent with the first flush, with the cursor placed where the model has it.
    auto display = std::make_unique<TerminalDisplay>(fd, columns, rows, start, window_region(rows) + "\x1b[?7l");
    return {std::move(display), std::move(keyboard)};
}

}  // namespace zolt::platform
