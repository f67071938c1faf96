#include "platform/linux/terminal/key_parser.hpp"

#include <array>
#include <string_view>

namespace zolt::platform {

namespace {

using State = KeyParser::State;
using enum KeyName;

constexpr std::uint8_t ctrl = ctrl_modifier, shift = shift_modifier;

// The keys' sequences: what follows Esc ("[" for CSI, "O" for SS3, "[[" for
// the Linux console's function keys), the number of ESC [ n ~ (0 for a final
// byte alone), the final byte, and the modifiers the sequence holds by
// itself. CSI and SS3 sequences may carry xterm's modifier parameter as well.
struct Sequence {
    std::string_view introducer;
    int number;
    char final;
    KeyName name;
    std::uint8_t modifiers;
};

constexpr std::array sequences = {
    // xterm's cursor keys and F1 to F4, in normal and application modes.
    Sequence{"[", 0, 'A', Up, 0},
    Sequence{"[", 0, 'B', Down, 0},
    Sequence{"[", 0, 'C', Right, 0},
    Sequence{"[", 0, 'D', Left, 0},
    Sequence{"[", 0, 'H', Home, 0},
    Sequence{"[", 0, 'F', End, 0},
    Sequence{"[", 0, 'P', F1, 0},
    Sequence{"[", 0, 'Q', F2, 0},
    Sequence{"[", 0, 'R', F3, 0},
    Sequence{"[", 0, 'S', F4, 0},
    Sequence{"O", 0, 'A', Up, 0},
    Sequence{"O", 0, 'B', Down, 0},
    Sequence{"O", 0, 'C', Right, 0},
    Sequence{"O", 0, 'D', Left, 0},
    Sequence{"O", 0, 'H', Home, 0},
    Sequence{"O", 0, 'F', End, 0},
    Sequence{"O", 0, 'P', F1, 0},
    Sequence{"O", 0, 'Q', F2, 0},
    Sequence{"O", 0, 'R', F3, 0},
    Sequence{"O", 0, 'S', F4, 0},
    Sequence{"[", 0, 'Z', BackTab, shift},
    // rxvt's Shift and Ctrl cursor keys.
    Sequence{"[", 0, 'a', Up, shift},
    Sequence{"[", 0, 'b', Down, shift},
    Sequence{"[", 0, 'c', Right, shift},
    Sequence{"[", 0, 'd', Left, shift},
    Sequence{"O", 0, 'a', Up, ctrl},
    Sequence{"O", 0, 'b', Down, ctrl},
    Sequence{"O", 0, 'c', Right, ctrl},
    Sequence{"O", 0, 'd', Left, ctrl},
    // The editing keys of VT220 (Find and Select as Home and End) and rxvt.
    Sequence{"[", 1, '~', Home, 0},
    Sequence{"[", 2, '~', Insert, 0},
    Sequence{"[", 3, '~', Delete, 0},
    Sequence{"[", 4, '~', End, 0},
    Sequence{"[", 5, '~', PageUp, 0},
    Sequence{"[", 6, '~', PageDown, 0},
    Sequence{"[", 7, '~', Home, 0},
    Sequence{"[", 8, '~', End, 0},
    // F1 to F12, then F13 to F20 of the Linux console and rxvt as Shift-F3
    // to Shift-F10.
    Sequence{"[", 11, '~', F1, 0},
    Sequence{"[", 12, '~', F2, 0},
    Sequence{"[", 13, '~', F3, 0},
    Sequence{"[", 14, '~', F4, 0},
    Sequence{"[", 15, '~', F5, 0},
    Sequence{"[", 17, '~', F6, 0},
    Sequence{"[", 18, '~', F7, 0},
    Sequence{"[", 19, '~', F8, 0},
    Sequence{"[", 20, '~', F9, 0},
    Sequence{"[", 21, '~', F10, 0},
    Sequence{"[", 23, '~', F11, 0},
    Sequence{"[", 24, '~', F12, 0},
    Sequence{"[", 25, '~', F3, shift},
    Sequence{"[", 26, '~', F4, shift},
    Sequence{"[", 28, '~', F5, shift},
    Sequence{"[", 29, '~', F6, shift},
    Sequence{"[", 31, '~', F7, shift},
    Sequence{"[", 32, '~', F8, shift},
    Sequence{"[", 33, '~', F9, shift},
    Sequence{"[", 34, '~', F10, shift},
    Sequence{"[[", 0, 'A', F1, 0},
    Sequence{"[[", 0, 'B', F2, 0},
    Sequence{"[[", 0, 'C', F3, 0},
    Sequence{"[[", 0, 'D', F4, 0},
    Sequence{"[[", 0, 'E', F5, 0},
    // The keypad in application mode.
    Sequence{"O", 0, 'M', KeypadEnter, 0},
    Sequence{"O", 0, 'X', KeypadEquals, 0},
    Sequence{"O", 0, 'j', KeypadMultiply, 0},
    Sequence{"O", 0, 'k', KeypadPlus, 0},
    Sequence{"O", 0, 'l', KeypadComma, 0},
    Sequence{"O", 0, 'm', KeypadMinus, 0},
    Sequence{"O", 0, 'n', KeypadPoint, 0},
    Sequence{"O", 0, 'o', KeypadDivide, 0},
    Sequence{"O", 0, 'p', Keypad0, 0},
    Sequence{"O", 0, 'q', Keypad1, 0},
    Sequence{"O", 0, 'r', Keypad2, 0},
    Sequence{"O", 0, 's', Keypad3, 0},
    Sequence{"O", 0, 't', Keypad4, 0},
    Sequence{"O", 0, 'u', Keypad5, 0},
    Sequence{"O", 0, 'v', Keypad6, 0},
    Sequence{"O", 0, 'w', Keypad7, 0},
    Sequence{"O", 0, 'x', Keypad8, 0},
    Sequence{"O", 0, 'y', Keypad9, 0},
};

std::optional<TerminalKey> sequence_key(std::string_view introducer, int number, char final, std::uint8_t modifiers) {
    for (const Sequence& s : sequences)
        if (s.introducer == introducer && s.number == number && s.final == final)
            return TerminalKey{s.name, static_cast<std::uint8_t>(s.modifiers | modifiers), 0};
    return std::nullopt;
}

// xterm's modifier parameter (1 + the bits) as the bits.
std::uint8_t modifier_bits(int parameter) { return parameter > 1 ? static_cast<std::uint8_t>((parameter - 1) & 7) : 0; }

void emit(TerminalInputs& out, TerminalKey key) { out.push_back({TerminalInput::Kind::Key, key}); }

void emit_character(TerminalInputs& out, char32_t character, std::uint8_t modifiers = 0) {
    emit(out, {Character, modifiers, character});
}

// A key of a sequence, with Alt when rxvt's second Esc came before it.
void emit_sequence_key(const KeyParser& p, TerminalInputs& out, TerminalKey key) {
    if (p.alt) key.modifiers |= alt_modifier;
    emit(out, key);
}

void start_sequence(KeyParser& p, State state, bool alt = false) {
    p.state = state;
    p.parameters.clear();
    p.malformed = false;
    p.alt = alt;
    p.intermediate = 0;
}

// The numbers of the parameters; an empty one is 0. At most four.
struct Numbers {
    std::array<int, 4> values{};
    int count = 0;
    bool valid = true;
    int at(int i, int fallback) const {
        if (i >= count) return fallback;
        const int value = values[static_cast<std::size_t>(i)];
        return value > 0 ? value : fallback;
    }
};

Numbers parse_numbers(std::string_view parameters) {
    Numbers numbers;
    if (parameters.empty()) return numbers;
    numbers.count = 1;
    for (char c : parameters) {
        if (c == ';') {
            if (numbers.count == static_cast<int>(numbers.values.size())) return {{}, 0, false};
            ++numbers.count;
        } else if (c >= '0' && c <= '9') {
            int& value = numbers.values[static_cast<std::size_t>(numbers.count - 1)];
            if (value < 10000) value = value * 10 + (c - '0');
        } else {
            return {{}, 0, false};  // a private marker: mouse and other reports, no keys
        }
    }
    return numbers;
}

// The modifiers of ESC [ n ~ (xterm's parameter after the number), and of
// rxvt's ESC [ n ^, $ and @ (Ctrl, Shift, both); nullopt for other finals.
std::optional<std::uint8_t> numbered_modifiers(char final, const Numbers& n) {
    switch (final) {
        case '~': return modifier_bits(n.at(1, 1));
        case '^': return ctrl;
        case '$': return shift;
        case '@': return static_cast<std::uint8_t>(ctrl | shift);
        default: return std::nullopt;
    }
}

std::optional<TerminalKey> csi_key(const Numbers& n, char final) {
    if (const std::optional<std::uint8_t> modifiers = numbered_modifiers(final, n))
        return sequence_key("[", n.at(0, 0), '~', *modifiers);
    // CSI 1;m X: anything but 1 before the modifier is no key (a late cursor
    // report, say).
    if (n.count > 2 || n.at(0, 1) != 1) return std::nullopt;
    return sequence_key("[", 0, final, modifier_bits(n.at(1, 1)));
}

// CSI ? mode ; setting $ y
void finish_mode_report(std::string_view parameters, TerminalInputs& out) {
    const Numbers n = parse_numbers(parameters.substr(1));
    if (!n.valid || n.count != 2) return;
    TerminalInput report{TerminalInput::Kind::ModeReport};
    report.number = n.values[0];
    report.value = n.values[1];
    out.push_back(report);
}

void finish_csi(KeyParser& p, char final, TerminalInputs& out) {
    p.state = State::Ground;
    if (p.intermediate == '$') {
        if (final == 'y' && !p.malformed && p.parameters.starts_with('?')) finish_mode_report(p.parameters, out);
        return;
    }
    const Numbers n = parse_numbers(p.parameters);
    if (p.malformed || !n.valid) return;
    if (final == 'R' && n.count == 2 && p.report_requested) {
        p.report_requested = false;
        out.push_back({TerminalInput::Kind::CursorReport, {}, {n.at(0, 1), n.at(1, 1)}});
        return;
    }
    if (const std::optional<TerminalKey> key = csi_key(n, final)) emit_sequence_key(p, out, *key);
}

// ESC O, with the modifier as its last parameter when there is one.
void finish_ss3(KeyParser& p, char final, TerminalInputs& out) {
    p.state = State::Ground;
    const Numbers n = parse_numbers(p.parameters);
    if (p.malformed || !n.valid) return;
    const std::uint8_t modifiers = modifier_bits(n.count > 0 ? n.at(n.count - 1, 1) : 1);
    if (const std::optional<TerminalKey> key = sequence_key("O", 0, final, modifiers)) emit_sequence_key(p, out, *key);
}

// DCS 1 $ r Ps SP q ST: the cursor style in force (0 $ r: not known).
void finish_dcs(KeyParser& p, TerminalInputs& out) {
    p.state = State::Ground;
    p.style_requested = false;
    std::string_view answer = p.parameters;
    if (p.malformed || !answer.starts_with("1$r") || !answer.ends_with(" q")) return;
    answer = answer.substr(3, answer.size() - 5);
    TerminalInput style{TerminalInput::Kind::CursorStyle};
    style.value = -1;
    if (!answer.empty()) {
        const Numbers n = parse_numbers(answer);
        if (!n.valid || n.count != 1) return;
        style.value = n.values[0];
    }
    out.push_back(style);
}

// The string of a DCS answer, up to its ST (ESC \\) or BEL.
void dcs_byte(KeyParser& p, std::uint8_t byte, TerminalInputs& out) {
    if (byte == 27) {
        p.state = State::DcsEscape;
    } else if (byte == 7 || byte == 0x9C) {
        finish_dcs(p, out);
    } else if (p.parameters.size() < 32) {
        p.parameters.push_back(static_cast<char>(byte));
    } else {
        p.malformed = true;
    }
}

void start_utf8(KeyParser& p, std::uint8_t byte, TerminalInputs& out) {
    if (byte >= 0xC2 && byte <= 0xDF) {
        p.code_point = byte & 0x1F, p.utf8_left = 1, p.utf8_minimum = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        p.code_point = byte & 0x0F, p.utf8_left = 2, p.utf8_minimum = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        p.code_point = byte & 0x07, p.utf8_left = 3, p.utf8_minimum = 0x10000;
    } else {
        emit_character(out, replacement_character);  // a stray continuation byte, or no UTF-8 at all
        return;
    }
    p.state = State::Utf8;
}

void finish_utf8(KeyParser& p, TerminalInputs& out) {
    p.state = State::Ground;
    const char32_t c = p.code_point;
    const bool well_formed = c >= p.utf8_minimum && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    emit_character(out, well_formed ? c : replacement_character);
}

void ground_byte(KeyParser& p, std::uint8_t byte, TerminalInputs& out) {
    if (byte == 27)
        start_sequence(p, State::Escape);
    else if (byte < 128)
        emit_character(out, byte);
    else
        start_utf8(p, byte, out);
}

// Collects a parameter, or finishes the sequence; false when the byte does
// not belong to it (the sequence is dropped and the byte read afresh).
bool sequence_byte(KeyParser& p, std::uint8_t byte, TerminalInputs& out) {
    if (byte >= 0x30 && byte <= 0x3F) {
        if (p.parameters.size() < 16)
            p.parameters.push_back(static_cast<char>(byte));
        else
            p.malformed = true;
    } else if (byte == '$' && p.state == State::Csi && p.parameters.starts_with('?')) {
        p.intermediate = '$';  // a mode report
    } else if (byte >= 0x20 && byte <= 0x2F && !(byte == '$' && p.state == State::Csi)) {
        p.malformed = true;                     // intermediate bytes: no key sends them
    } else if (byte >= 0x20 && byte <= 0x7E) {  // a final byte, or rxvt's '$' for Shift
        if (p.state == State::Csi)
            finish_csi(p, static_cast<char>(byte), out);
        else
            finish_ss3(p, static_cast<char>(byte), out);
    } else {
        p.state = State::Ground;
        return false;
    }
    return true;
}

// The byte after an Esc. Esc before an ASCII character, a control character
// among them, is that character with Alt; before any other, a lone Esc.
void escape_byte(KeyParser& p, std::uint8_t byte, TerminalInputs& out) {
    if (byte == '[') {
        start_sequence(p, State::Csi);
    } else if (byte == 'O') {
        start_sequence(p, State::Ss3);
    } else if (byte == 27) {
        p.state = State::AltEscape;
    } else if (byte == 'P' && p.style_requested) {
        start_sequence(p, State::Dcs);
    } else if (byte < 128) {
        p.state = State::Ground;
        emit_character(out, byte, alt_modifier);
    } else {
        p.state = State::Ground;
        emit_character(out, 27);
        ground_byte(p, byte, out);
    }
}

// Esc Esc and a sequence: rxvt's Alt with that key. Esc Esc arriving
// together with anything else is Alt-Esc, and the byte is read afresh.
void alt_escape_byte(KeyParser& p, std::uint8_t byte, TerminalInputs& out) {
    if (byte == '[' || byte == 'O') {
        start_sequence(p, byte == '[' ? State::Csi : State::Ss3, true);
    } else {
        p.state = State::Ground;
        emit_character(out, 27, alt_modifier);
        ground_byte(p, byte, out);
    }
}

// The byte after an Esc in a DCS answer: its ST, or the answer broken off.
void dcs_escape_byte(KeyParser& p, std::uint8_t byte, TerminalInputs& out) {
    if (byte == '\\') {
        finish_dcs(p, out);
    } else {
        p.state = State::Escape;
        escape_byte(p, byte, out);
    }
}

// A byte of an SS3 or CSI sequence, or one read afresh after the sequence
// was dropped.
void sequence_or_ground_byte(KeyParser& p, std::uint8_t byte, TerminalInputs& out) {
    if (!sequence_byte(p, byte, out)) ground_byte(p, byte, out);
}

// Esc [ [ starts the Linux console's F1 to F5.
void csi_byte(KeyParser& p, std::uint8_t byte, TerminalInputs& out) {
    if (byte == '[' && p.parameters.empty() && !p.malformed)
        p.state = State::LinuxFunction;
    else
        sequence_or_ground_byte(p, byte, out);
}

// The letter after the Linux console's Esc [ [.
void linux_function_byte(KeyParser& p, std::uint8_t byte, TerminalInputs& out) {
    p.state = State::Ground;
    if (const std::optional<TerminalKey> key = sequence_key("[[", 0, static_cast<char>(byte), 0))
        emit_sequence_key(p, out, *key);
    else if (byte < 0x20 || byte > 0x7E)
        ground_byte(p, byte, out);
}

// A continuation byte of a UTF-8 character; any other byte breaks it off.
void utf8_byte(KeyParser& p, std::uint8_t byte, TerminalInputs& out) {
    if ((byte & 0xC0) != 0x80) {
        p.state = State::Ground;
        emit_character(out, replacement_character);
        ground_byte(p, byte, out);
        return;
    }
    p.code_point = (p.code_point << 6) | (byte & 0x3F);
    if (--p.utf8_left == 0) finish_utf8(p, out);
}

}  // namespace

void parse_byte(KeyParser& p, std::uint8_t byte, std::chrono::milliseconds now, TerminalInputs& out) {
    p.last_byte = now;
    if (p.cooked_bytes_left > 0) {
        --p.cooked_bytes_left;
        if (byte == '\n') byte = '\r';
    }
    switch (p.state) {
        case State::Ground: ground_byte(p, byte, out); return;
        case State::Escape: escape_byte(p, byte, out); return;
        case State::AltEscape: alt_escape_byte(p, byte, out); return;
        case State::Dcs: dcs_byte(p, byte, out); return;
        case State::DcsEscape: dcs_escape_byte(p, byte, out); return;
        case State::Csi: csi_byte(p, byte, out); return;
        case State::Ss3: sequence_or_ground_byte(p, byte, out); return;
        case State::LinuxFunction: linux_function_byte(p, byte, out); return;
        case State::Utf8: utf8_byte(p, byte, out); return;
    }
}

void parse_silence(KeyParser& p, std::chrono::milliseconds now, TerminalInputs& out) {
    const std::optional<std::chrono::milliseconds> deadline = parser_deadline(p);
    if (!deadline || now < *deadline) return;
    const State state = p.state;
    p.state = State::Ground;
    if (state == State::Escape) {
        emit_character(out, 27);
    } else if (state == State::AltEscape) {
        emit_character(out, 27, alt_modifier);  // Esc Esc together: Alt-Esc
    } else if (state == State::Ss3 && p.parameters.empty() && !p.malformed) {
        // Esc O alone is Alt-O; after a second Esc, Alt-Esc and an O.
        if (p.alt) emit_character(out, 27, alt_modifier);
        emit_character(out, 'O', p.alt ? 0 : alt_modifier);
    } else if (state == State::Utf8) {
        emit_character(out, replacement_character);
    } else if (state == State::Dcs || state == State::DcsEscape) {
        p.style_requested = false;  // the answer was broken off
    }
}

std::optional<std::chrono::milliseconds> parser_deadline(const KeyParser& p) {
    if (p.state == State::Ground) return std::nullopt;
    return p.last_byte + escape_wait;
}

void reset_parser(KeyParser& p) {
    start_sequence(p, State::Ground);
    p.cooked_bytes_left = 0;
}

}  // namespace zolt::platform
