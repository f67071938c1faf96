#pragma once
// The keyboard on a terminal: the bytes read from it go through the key
// decoder, and the keys wait in a queue as in the PC's keyboard buffer.
// Waiting blocks in poll(2), with a time limit only while a sequence is
// unfinished (to tell a lone Esc from the start of a sequence). A wait also
// has the terminal follow a stop and a change of its size.

#include <chrono>
#include <deque>
#include <optional>

#include "platform/host.hpp"
#include "platform/linux/process/standard_streams.hpp"
#include "platform/linux/terminal/key_decoder.hpp"
#include "platform/linux/terminal/terminal_setup.hpp"

namespace zolt::platform {

struct Terminal;

struct TerminalKeyboard final : Keyboard {
    // `terminal`, the keyboard's owner, follows its changes at every wait;
    // `streams` is flushed before every wait, so that what was written to a
    // redirected standard output is out before the key comes. The first
    // `cooked_bytes` bytes read were typed before the program took the
    // terminal, while it turned Enter into a line feed.
    TerminalKeyboard(int fd, Terminal& terminal, LinuxStreams& streams, int cooked_bytes);

    std::optional<KeyboardEvent> poll() override;
    // A terminal that has hung up gives Ctrl-Break, code 0 and scan 0, at
    // once: no key can come any more, and the program must not hang.
    KeyboardEvent wait() override;
    void discard_typeahead() override;
    bool display_changed() override;

    // Waits up to `limit` for the answers to the start-up questions just
    // sent: the cursor position, asked last, and with `modes` the cursor
    // style and whether Alt sends Esc. Keys typed meanwhile stay queued.
    const TerminalAnswers& await_answers(bool modes, std::chrono::milliseconds limit);

    int fd;
    Terminal& terminal;
    LinuxStreams& streams;
    KeyDecoder decoder;
    KeyEvents events;
    std::deque<KeyboardEvent> keys;
    bool hung_up = false;
    TerminalAnswers answers;
    bool change_untold = false;  // the display changed, for the next wait to tell
};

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
