#pragma once
// The keyboard's bytes turned into PC keys: a state machine fed one byte at a
// time, with the time of each byte, and told separately when time has passed
// without one. A lone Esc and Alt-O look like the start of a sequence, so a
// started sequence that stays unfinished for escape_wait is resolved alone.
// Decodes the sequences of xterm (normal and application modes, CSI 1;m
// modifier forms), VT220, the Linux console, rxvt (Alt as a second Esc before
// a key's sequence) and tmux/screen, Esc before a key as that key with Alt,
// and UTF-8 into code page 437; and the terminal's answers to the program's
// start-up questions.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.hpp"

namespace zolt::platform {

inline constexpr std::chrono::milliseconds escape_wait{30};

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

struct KeyDecoder {
    enum class State { Ground, Escape, AltEscape, Csi, Ss3, LinuxFunction, Utf8, Dcs, DcsEscape };
    State state = State::Ground;
    std::string parameters;   // of the sequence so far: digits and ';'
    bool malformed = false;   // the sequence holds something no key sends
    bool alt = false;         // the sequence came after a second Esc (rxvt's Alt)
    char intermediate = 0;    // '$' of a mode report
    char32_t code_point = 0;  // of the UTF-8 character so far
    int utf8_left = 0;        // continuation bytes still to come
    char32_t utf8_minimum = 0;
    std::chrono::milliseconds last_byte{0};
    // A cursor position request is out: CSI row;col R is its answer (a
    // modified F3 looks the same), else it is F3.
    bool report_requested = false;
    // The cursor style has been asked for: ESC P starts its answer (else it
    // is Alt-Shift-P).
    bool style_requested = false;
    // Bytes typed before the program took the terminal, while it turned
    // Enter into a line feed: a line feed among them is Enter.
    int cooked_bytes_left = 0;
};

// Feeds one byte that arrived at `now`; appends what it completes.
void decode_byte(KeyDecoder& decoder, std::uint8_t byte, std::chrono::milliseconds now, KeyEvents& out);

// Nothing arrived until `now`: a sequence unfinished for escape_wait is
// resolved on its own (a lone Esc, Alt-O; anything else is dropped).
void decode_silence(KeyDecoder& decoder, std::chrono::milliseconds now, KeyEvents& out);

// When decode_silence would resolve the sequence under way; nullopt when
// none is.
std::optional<std::chrono::milliseconds> decoder_deadline(const KeyDecoder& decoder);

// Forgets a sequence under way (the typed-ahead keys are being dropped).
void reset_decoder(KeyDecoder& decoder);

}  // namespace zolt::platform
