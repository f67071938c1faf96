#include "platform/linux/terminal/terminal.hpp"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string_view>

#include "platform/linux/process/exit_stack.hpp"
#include "platform/linux/process/handles.hpp"
#include "platform/linux/process/signals.hpp"
#include "platform/linux/terminal/terminal_modes.hpp"
#include "platform/linux/terminal/terminal_setup.hpp"
#include "platform/linux/terminal/terminal_size.hpp"

namespace zolt::platform {

namespace {

constexpr std::chrono::milliseconds report_wait{200};
constexpr Size size_when_unknown{80, 25};

// The Linux console takes neither DECRQSS nor DECRQM: it would show the
// questions' letters.
bool is_linux_console(int fd) {
    char type = 0;
    return ioctl(fd, KDGKBTYPE, &type) == 0;
}

// Terminals answer in order, so the cursor position, asked last, comes last;
// one that knows neither DECRQSS (the cursor style) nor DECRQM (Alt's mode)
// passes over them.
std::string_view start_questions(bool modes) {
    constexpr std::string_view all =
        "\x1bP$q q\x1b\\"
        "\x1b[?1036$p"
        "\x1b[6n";
    constexpr std::string_view position = "\x1b[6n";
    return modes ? all : position;
}

// The modes for the run set, the modes found put back first at every end.
termios take_modes(int fd, const termios& found, bool keyboard_read) {
    push_undo_modes(fd, found);
    const termios modes = run_modes(found, keyboard_read);
    set_modes_after_output(fd, modes);
    return modes;
}

bool no_free_handle(int errno_value) { return errno_value == EMFILE || errno_value == ENFILE; }

Position within(Position at, Size size) {
    return {std::clamp(at.row, 1, size.rows), std::clamp(at.column, 1, size.columns)};
}

}  // namespace

OpenedTerminal open_terminal(int input_fd, int output_fd) {
    const int fd = above_standard_handles(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd >= 0) return {fd};
    bool lacking = no_free_handle(errno);
    bool on_a_terminal = false;
    for (const int standard : {output_fd, input_fd}) {
        if (standard < 0 || isatty(standard) != 1) continue;
        on_a_terminal = true;
        if (lacking) continue;
        const int copy = fcntl(standard, F_DUPFD_CLOEXEC, 3);
        if (copy >= 0) return {copy, true};
        lacking = no_free_handle(errno);
    }
    return {-1, false, lacking && on_a_terminal};
}

Terminal::Terminal(int terminal_fd, const termios& found, bool keyboard_read, LinuxStreams& streams)
    : fd(terminal_fd),
      modes(take_modes(fd, found, keyboard_read)),
      // The display first, so that the questions go out through its buffer.
      display(fd, terminal_size(fd).value_or(size_when_unknown), start),
      keyboard(fd, *this, streams, cooked_bytes_waiting(fd, found)) {
    const bool ask_modes = !is_linux_console(fd);
    display.send(start_questions(ask_modes));
    display.flush();
    const TerminalAnswers& answers = keyboard.await_answers(ask_modes, report_wait);
    if (answers.cursor) start = within(*answers.cursor, display.size());
    push_setup_undo(fd, answers);
    // Sent with the first flush, with the cursor placed where the model has it.
    display.send(terminal_setup(display.rows()));
}

bool Terminal::follow_changes() {
    const TerminalChanges changes = take_terminal_changes();
    if (!changes.resumed && !changes.resized) return false;
    if (changes.resumed) tcsetattr(fd, TCSADRAIN, &modes);
    const std::optional<Size> size = terminal_size(fd);
    const bool resized = size && *size != display.size();
    if (resized) display.resize(*size);
    if (changes.resumed) display.retake(terminal_setup(display.rows()));
    display.flush();
    return resized || changes.resumed;
}

std::unique_ptr<Terminal> start_terminal(const OpenedTerminal& opened, LinuxStreams& streams) {
    if (opened.fd < 0) return nullptr;
    termios found;
    if ((!streams.output_is_console() && !streams.input_is_console()) || tcgetattr(opened.fd, &found) != 0) {
        ::close(opened.fd);
        return nullptr;
    }
    push_undo_close(opened.fd);
    handle_terminal_signals();
    // Keys come from the keyboard only when standard input is the console.
    const bool keyboard_read = streams.input_is_console();
    if (!keyboard_read) handle_break_signal();
    return std::make_unique<Terminal>(opened.fd, found, keyboard_read, streams);
}

}  // namespace zolt::platform
