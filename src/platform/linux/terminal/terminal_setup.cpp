#include "platform/linux/terminal/terminal_setup.hpp"

#include <string_view>

#include "platform/linux/process/exit_stack.hpp"

namespace zolt::platform {

namespace {

// The styles DECSCUSR defines: 0 the default, 1 to 6 the blinking and steady
// block, underline and bar.
constexpr int last_cursor_style = 6;

// The cursor visible, in the style the terminal reported; the default style
// when it reported none, or one the sequence does not define.
std::string cursor_restore(const std::optional<int>& style) {
    std::string bytes = "\x1b[?25h\x1b[";
    if (!style || *style > last_cursor_style)
        bytes += '0';
    else if (*style >= 0)
        bytes += std::to_string(*style);
    return bytes + " q";
}

// The keypad back to its numeric forms (terminfo's rmkx), and Alt as it was:
// mode 1036 is switched off again unless it was set (DECRQM's 1 and 3).
std::string keys_restore(const std::optional<int>& meta_sends_esc) {
    std::string bytes = "\x1b[?1l\x1b>";
    if (!meta_sends_esc || (*meta_sends_esc != 1 && *meta_sends_esc != 3)) bytes += "\x1b[?1036l";
    return bytes;
}

constexpr std::string_view region_and_autowrap_restore =
    "\x1b"
    "7"
    "\x1b[r"
    "\x1b"
    "8"
    "\x1b[?7h";

}  // namespace

std::string window_region(int rows) {
    if (rows - 1 < 2) return {};
    return "\x1b[1;" + std::to_string(rows - 1) + "r";
}

std::string terminal_setup(int rows) {
    return window_region(rows) +
           "\x1b[?7l"
           "\x1b[?1h\x1b="
           "\x1b[?1036h";
}

void push_setup_undo(int fd, const TerminalAnswers& answers) {
    push_undo_write(fd, cursor_restore(answers.cursor_style));
    push_undo_write(fd, keys_restore(answers.meta_sends_esc));
    push_undo_write(fd, region_and_autowrap_restore);
}

}  // namespace zolt::platform
