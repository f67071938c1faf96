#pragma once
// The keyboard's bytes turned into PC keys: the terminal's keys as
// key_parser reads them, each given the PC's codes by pc_keys. Fed one byte
// at a time, with the time of each byte, and told separately when time has
// passed without one (a lone Esc is told from a sequence by escape_wait).

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host.hpp"
#include "platform/linux/terminal/key_parser.hpp"

namespace zolt::platform {

struct KeyEvent {
    enum class Kind {
        Key,           // a PC key
        CursorReport,  // the answer to a cursor position request
        Unmappable,    // a typed character that code page 437 lacks
        ModeReport,    // DECRQM's answer: a private mode (number) and its setting (value)
        CursorStyle,   // DECRQSS's answer for the cursor style: value, -1 when it gave none
    };
    Kind kind = Kind::Key;
    Key key{};
    Position report{0, 0};
    int number = 0;
    int value = 0;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

using KeyEvents = std::vector<KeyEvent>;

// The decoder's state is the parser's: the PC's key table keeps none.
using KeyDecoder = KeyParser;

// Feeds one byte that arrived at `now`; appends what it completes.
void decode_byte(KeyDecoder& decoder, std::uint8_t byte, std::chrono::milliseconds now, KeyEvents& out);

// Nothing arrived until `now`: a sequence unfinished for escape_wait is
// resolved on its own (a lone Esc, Alt-Esc, Alt-O; anything else is dropped).
void decode_silence(KeyDecoder& decoder, std::chrono::milliseconds now, KeyEvents& out);

// When decode_silence would resolve the sequence under way; nullopt when
// none is.
std::optional<std::chrono::milliseconds> decoder_deadline(const KeyDecoder& decoder);

// Forgets a sequence under way (the typed-ahead keys are being dropped).
void reset_decoder(KeyDecoder& decoder);

}  // namespace zolt::platform
