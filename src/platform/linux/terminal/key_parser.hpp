#pragma once
// The keyboard's bytes read as the terminal's keys: a state machine fed one
// byte at a time, with the time of each byte, and told separately when time
// has passed without one. A lone Esc and Alt-O look like the start of a
// sequence, so a started sequence that stays unfinished for escape_wait is
// resolved alone. Reads the sequences of xterm (normal and application modes,
// CSI 1;m modifier forms), VT220, the Linux console, rxvt (Alt as a second Esc
// before a key's sequence) and tmux/screen, Esc before a character as that
// character with Alt, UTF-8 characters, and the terminal's answers to the
// program's start-up questions. What the keys are on the PC is pc_keys' part.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.hpp"
#include "platform/linux/terminal/terminal_key.hpp"

namespace zolt::platform {

inline constexpr std::chrono::milliseconds escape_wait{30};

struct TerminalInput {
    enum class Kind {
        Key,           // a key
        CursorReport,  // the answer to a cursor position request
        ModeReport,    // DECRQM's answer: a private mode (number) and its setting (value)
        CursorStyle,   // DECRQSS's answer for the cursor style: value, -1 when it gave none
    };
    Kind kind = Kind::Key;
    TerminalKey key{};
    Position report{0, 0};
    int number = 0;
    int value = 0;
};

using TerminalInputs = std::vector<TerminalInput>;

struct KeyParser {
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

// The character a UTF-8 sequence that is broken or not UTF-8 at all stands for.
inline constexpr char32_t replacement_character = 0xFFFD;

// Feeds one byte that arrived at `now`; appends what it completes.
void parse_byte(KeyParser& parser, std::uint8_t byte, std::chrono::milliseconds now, TerminalInputs& out);

// Nothing arrived until `now`: a sequence unfinished for escape_wait is
// resolved on its own (a lone Esc, Alt-Esc, Alt-O; anything else is dropped).
void parse_silence(KeyParser& parser, std::chrono::milliseconds now, TerminalInputs& out);

// When parse_silence would resolve the sequence under way; nullopt when none
// is.
std::optional<std::chrono::milliseconds> parser_deadline(const KeyParser& parser);

// Forgets a sequence under way (the typed-ahead keys are being dropped).
void reset_parser(KeyParser& parser);

}  // namespace zolt::platform
