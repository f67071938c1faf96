#pragma once
// The keyboard on a terminal: the bytes read from it go through the key
// decoder, and the keys wait in a queue as in the PC's keyboard buffer.
// Waiting blocks in poll(2), with a time limit only while a sequence is
// unfinished (to tell a lone Esc from the start of a sequence). A wait also
// takes the terminal again after a stop and follows a change of its size.

#include <termios.h>

#include <chrono>
#include <deque>
#include <optional>

#include "platform/host.hpp"
#include "platform/linux/process/standard_streams.hpp"
#include "platform/linux/terminal/key_decoder.hpp"

namespace zolt::platform {

struct TerminalDisplay;

struct TerminalKeyboard final : Keyboard {
    // `streams`, when given, is flushed before every wait, so that what was
    // written to a redirected standard output is out before the key comes.
    explicit TerminalKeyboard(int fd, LinuxStreams* streams = nullptr);

    std::optional<KeyboardEvent> poll() override;
    // A terminal that has hung up gives Ctrl-Break, code 0 and scan 0, at
    // once: no key can come any more, and the program must not hang.
    KeyboardEvent wait() override;
    void discard_typeahead() override;
    bool display_changed() override;

    int fd;
    LinuxStreams* streams;
    KeyDecoder decoder;
    KeyEvents events;
    std::deque<KeyboardEvent> keys;
    bool hung_up = false;
    // The terminal's answers to the start-up questions.
    std::optional<Position> report;     // the last cursor position report
    std::optional<int> cursor_style;    // DECSCUSR's number; -1: the terminal's default
    std::optional<int> meta_sends_esc;  // DECRQM's setting of mode 1036
    // Set once the terminal is taken: its raw modes and the display on it,
    // taken again after a stop and told the terminal's new size.
    std::optional<termios> raw_modes;
    TerminalDisplay* display = nullptr;
    bool change_untold = false;  // the display changed, for the next wait to tell
};

// Asks the terminal, through the display, where its cursor is (and, with
// `ask_modes`, its cursor style and whether Alt sends Esc) and waits up to
// `limit` for the answers; keys typed meanwhile stay queued. The answers land
// in the keyboard; the position also comes back, nullopt without an answer.
std::optional<Position> ask_terminal(TerminalKeyboard& keyboard, TerminalDisplay& display, bool ask_modes,
                                     std::chrono::milliseconds limit);

// The terminal's size, nullopt when it is not known, too small to hold a
// window row above the last row, or larger than a terminal can show (more
// than 1000 columns or rows), which would make a huge screen model.
struct Size {
    int columns;
    int rows;
    friend bool operator==(const Size&, const Size&) = default;
};
std::optional<Size> terminal_size(int fd);
// The same rule for a reported size.
std::optional<Size> usable_size(int columns, int rows);

// No terminal: no key ever waits, and waiting gives Ctrl-Break at once (the
// console waits for keys only when standard input is a terminal, so this
// only guards against hanging).
struct NullKeyboard final : Keyboard {
    std::optional<KeyboardEvent> poll() override { return std::nullopt; }
    KeyboardEvent wait() override { return Key{0, 0}; }
    void discard_typeahead() override {}
    bool display_changed() override { return false; }
};

}  // namespace zolt::platform
