#pragma once
// The keyboard on a terminal: the bytes read from it go through the key
// decoder, and the keys wait in a queue as in the PC's keyboard buffer.
// Waiting blocks in poll(2), with a time limit only while a sequence is
// unfinished (to tell a lone Esc from the start of a sequence).

#include <chrono>
#include <deque>
#include <optional>

#include "platform/host.hpp"
#include "platform/linux/key_decoder.hpp"
#include "platform/linux/standard_streams.hpp"

namespace zolt::platform {

struct TerminalKeyboard final : Keyboard {
    // `streams`, when given, is flushed before every wait, so that what was
    // written to a redirected standard output is out before the key comes.
    explicit TerminalKeyboard(int fd, LinuxStreams* streams = nullptr);

    std::optional<Key> poll() override;
    // A terminal that has hung up gives Ctrl-Break, code 0 and scan 0, at
    // once: no key can come any more, and the program must not hang.
    Key wait() override;
    void discard_typeahead() override;

    int fd;
    LinuxStreams* streams;
    KeyDecoder decoder;
    KeyEvents events;
    std::deque<Key> keys;
    std::optional<Position> report;  // the last cursor position report
    bool hung_up = false;
};

// Asks the terminal where its cursor is and waits up to `limit` for the
// answer; keys typed meanwhile stay queued. Nullopt without an answer.
std::optional<Position> request_cursor_position(TerminalKeyboard& keyboard, std::chrono::milliseconds limit);

// No terminal: no key ever waits, and waiting gives Ctrl-Break at once (the
// console waits for keys only when standard input is a terminal, so this
// only guards against hanging).
struct NullKeyboard final : Keyboard {
    std::optional<Key> poll() override { return std::nullopt; }
    Key wait() override { return {0, 0}; }
    void discard_typeahead() override {}
};

}  // namespace zolt::platform
