#include "platform/linux/terminal/key_decoder.hpp"

#include <array>
#include <string_view>

#include "platform/linux/terminal/cp437.hpp"

namespace zolt::platform {

namespace {

using State = KeyDecoder::State;

// The PC scan codes of a key without a character, alone and with Shift,
// Ctrl or Alt (the enhanced keyboard's codes). The cursor keys with Shift
// are the plain keys, as on the PC.
struct Scans {
    std::uint8_t plain, shift, ctrl, alt;
};

constexpr Scans up{72, 72, 141, 152};
constexpr Scans down{80, 80, 145, 160};
constexpr Scans right{77, 77, 116, 157};
constexpr Scans left{75, 75, 115, 155};
constexpr Scans home{71, 71, 119, 151};
constexpr Scans end{79, 79, 117, 159};
constexpr Scans page_up{73, 73, 132, 153};
constexpr Scans page_down{81, 81, 118, 161};
constexpr Scans insert{82, 82, 146, 162};
constexpr Scans del{83, 83, 147, 163};

constexpr std::array<Scans, 12> function_keys = {{
    {59, 84, 94, 104},
    {60, 85, 95, 105},
    {61, 86, 96, 106},
    {62, 87, 97, 107},
    {63, 88, 98, 108},
    {64, 89, 99, 109},
    {65, 90, 100, 110},
    {66, 91, 101, 111},
    {67, 92, 102, 112},
    {68, 93, 103, 113},
    {133, 135, 137, 139},
    {134, 136, 138, 140},
}};

constexpr Key escape_key{27, 1};
constexpr Key shift_tab{0, 15};
constexpr Key alt_o{0, 24};

// The xterm modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl).
constexpr int shift = 2, ctrl = 5;

// The modifier's Shift, Alt and Ctrl bits.
int modifier_bits(int modifier) { return modifier > 1 ? modifier - 1 : 0; }

// The modifier with Alt added (rxvt's second Esc).
int with_alt(int modifier, bool alt) { return alt ? (modifier_bits(modifier) | 2) + 1 : modifier; }

Key modified(const Scans& key, int modifier) {
    const int bits = modifier_bits(modifier);
    if (bits & 4) return {0, key.ctrl};
    if (bits & 2) return {0, key.alt};
    if (bits & 1) return {0, key.shift};
    return {0, key.plain};
}

// The scan code of a letter key (the PC's US layout); 0 for other bytes.
std::uint8_t letter_scan(std::uint8_t byte) {
    static constexpr std::array<std::string_view, 3> letter_rows = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static constexpr std::array<std::uint8_t, 3> first_scan = {16, 30, 44};
    const std::uint8_t lower = byte >= 'A' && byte <= 'Z' ? byte + 32 : byte;
    for (std::size_t r = 0; r < letter_rows.size(); ++r) {
        const std::size_t at = letter_rows[r].find(static_cast<char>(lower));
        if (at != std::string_view::npos) return static_cast<std::uint8_t>(first_scan[r] + at);
    }
    return 0;
}

// The scan code that a key other than a letter or digit gives with Alt, by
// the character it types with or without Shift (the PC's US layout); 0 for
// other bytes.
std::uint8_t alt_symbol_scan(std::uint8_t byte) {
    static constexpr std::string_view shifted_digits = "!@#$%^&*()";  // Alt-1 to Alt-0, 120..129
    if (const std::size_t at = shifted_digits.find(static_cast<char>(byte)); at != std::string_view::npos)
        return static_cast<std::uint8_t>(120 + at);
    switch (byte) {
        case '-':
        case '_': return 130;
        case '=':
        case '+': return 131;
        case '[':
        case '{': return 26;
        case ']':
        case '}': return 27;
        case ';':
        case ':': return 39;
        case '\'':
        case '"': return 40;
        case '`':
        case '~': return 41;
        case '\\':
        case '|': return 43;
        case ',':
        case '<': return 51;
        case '.':
        case '>': return 52;
        case '/':
        case '?': return 53;
        case ' ': return 57;
        case 8:
        case 127: return 14;  // Alt-Backspace
        case 9: return 165;   // Alt-Tab
        case 10:
        case 13: return 28;  // Alt-Enter
        default: return 0;
    }
}

// Esc followed by a key's character: that key with Alt, an Alt combination
// of the key table. Nullopt for the control bytes that have no Alt form.
std::optional<Key> alt_key(std::uint8_t byte) {
    if (const std::uint8_t scan = letter_scan(byte)) return Key{0, scan};
    if (byte >= '1' && byte <= '9') return Key{0, static_cast<std::uint8_t>(120 + byte - '1')};
    if (byte == '0') return Key{0, 129};
    if (const std::uint8_t scan = alt_symbol_scan(byte)) return Key{0, scan};
    return std::nullopt;
}

// A byte below 32 or 127 as the PC key that gives it.
Key control_key(std::uint8_t byte) {
    switch (byte) {
        case 0: return {0, 3};  // Ctrl-@ is Ctrl-2 (code 0 with scan 0 would be Ctrl-Break)
        case 8:
        case 127: return {8, 14};  // Backspace, whichever the terminal sends
        case 9: return {9, 15};
        case 10: return {10, 28};  // Ctrl-J, as Ctrl-Enter
        case 13: return {13, 28};
        case 27: return escape_key;
        case 28: return {28, 43};
        case 29: return {29, 27};
        case 30: return {30, 7};
        case 31: return {31, 12};
        default: return {byte, letter_scan(static_cast<std::uint8_t>('a' + byte - 1))};
    }
}

void emit(KeyEvents& out, Key key) { out.push_back({KeyEvent::Kind::Key, key, {0, 0}}); }
void emit_unmappable(KeyEvents& out) { out.push_back({KeyEvent::Kind::Unmappable, {}, {0, 0}}); }

void start_sequence(KeyDecoder& d, State state, bool alt = false) {
    d.state = state;
    d.parameters.clear();
    d.malformed = false;
    d.alt = alt;
    d.intermediate = 0;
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

// The key of ESC [ n ~ (and rxvt's ESC [ n ^, $, @ with Ctrl, Shift, both).
std::optional<Key> numbered_key(int number, int modifier) {
    switch (number) {
        case 1:
        case 7: return modified(home, modifier);
        case 2: return modified(insert, modifier);
        case 3: return modified(del, modifier);
        case 4:
        case 8: return modified(end, modifier);
        case 5: return modified(page_up, modifier);
        case 6: return modified(page_down, modifier);
        default: break;
    }
    // F1..F12, then Shift-F3..Shift-F10 as F13..F20 of the Linux console and rxvt.
    static constexpr std::array<int, 12> function_numbers = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
    for (std::size_t f = 0; f < function_numbers.size(); ++f)
        if (function_numbers[f] == number) return modified(function_keys[f], modifier);
    static constexpr std::array<int, 8> shifted_numbers = {25, 26, 28, 29, 31, 32, 33, 34};
    for (std::size_t f = 0; f < shifted_numbers.size(); ++f)
        if (shifted_numbers[f] == number) return Key{0, function_keys[f + 2].shift};
    return std::nullopt;
}

// The cursor keys and F1..F4 by their final byte, in CSI and SS3 forms.
std::optional<Key> final_key(char final, int modifier) {
    switch (final) {
        case 'A': return modified(up, modifier);
        case 'B': return modified(down, modifier);
        case 'C': return modified(right, modifier);
        case 'D': return modified(left, modifier);
        case 'H': return modified(home, modifier);
        case 'F': return modified(end, modifier);
        case 'P': return modified(function_keys[0], modifier);
        case 'Q': return modified(function_keys[1], modifier);
        case 'R': return modified(function_keys[2], modifier);
        case 'S': return modified(function_keys[3], modifier);
        default: return std::nullopt;
    }
}

std::optional<Key> csi_key(const Numbers& n, char final, bool alt) {
    switch (final) {
        case '~': return numbered_key(n.at(0, 0), with_alt(n.at(1, 1), alt));
        case '^': return numbered_key(n.at(0, 0), with_alt(ctrl, alt));
        case '$': return numbered_key(n.at(0, 0), with_alt(shift, alt));
        case '@': return numbered_key(n.at(0, 0), with_alt(ctrl + 1, alt));
        case 'Z': return alt ? Key{0, 165} : shift_tab;
        case 'a': return modified(up, with_alt(shift, alt));  // rxvt's shifted cursor keys
        case 'b': return modified(down, with_alt(shift, alt));
        case 'c': return modified(right, with_alt(shift, alt));
        case 'd': return modified(left, with_alt(shift, alt));
        default:
            // CSI 1;m X: anything but 1 before the modifier is no key (a
            // late cursor report, say).
            if (n.count > 2 || n.at(0, 1) != 1) return std::nullopt;
            return final_key(final, with_alt(n.at(1, 1), alt));
    }
}

// CSI ? mode ; setting $ y
void finish_mode_report(std::string_view parameters, KeyEvents& out) {
    const Numbers n = parse_numbers(parameters.substr(1));
    if (!n.valid || n.count != 2) return;
    KeyEvent report{KeyEvent::Kind::ModeReport, {}, {0, 0}};
    report.number = n.values[0];
    report.value = n.values[1];
    out.push_back(report);
}

void finish_csi(KeyDecoder& d, char final, KeyEvents& out) {
    d.state = State::Ground;
    if (d.intermediate == '$') {
        if (final == 'y' && !d.malformed && d.parameters.starts_with('?')) finish_mode_report(d.parameters, out);
        return;
    }
    const Numbers n = parse_numbers(d.parameters);
    if (d.malformed || !n.valid) return;
    if (final == 'R' && n.count == 2 && d.report_requested) {
        d.report_requested = false;
        out.push_back({KeyEvent::Kind::CursorReport, {}, {n.at(0, 1), n.at(1, 1)}});
        return;
    }
    if (const std::optional<Key> key = csi_key(n, final, d.alt)) emit(out, *key);
}

// ESC O: the application cursor and keypad modes (the keypad's keys stay
// their digits, signs and Enter); rxvt's Ctrl cursor keys.
std::optional<Key> ss3_key(const Numbers& n, char final, bool alt) {
    switch (final) {
        case 'a': return modified(up, with_alt(ctrl, alt));
        case 'b': return modified(down, with_alt(ctrl, alt));
        case 'c': return modified(right, with_alt(ctrl, alt));
        case 'd': return modified(left, with_alt(ctrl, alt));
        case 'M': return Key{13, 28};
        case 'X': return Key{'=', 0};
        case 'j': return Key{'*', 0};
        case 'k': return Key{'+', 0};
        case 'l': return Key{',', 0};
        case 'm': return Key{'-', 0};
        case 'n': return Key{'.', 0};
        case 'o': return Key{'/', 0};
        default: break;
    }
    if (final >= 'p' && final <= 'y') return Key{static_cast<std::uint8_t>('0' + final - 'p'), 0};
    return final_key(final, with_alt(n.count > 0 ? n.at(n.count - 1, 1) : 1, alt));
}

void finish_ss3(KeyDecoder& d, char final, KeyEvents& out) {
    d.state = State::Ground;
    const Numbers n = parse_numbers(d.parameters);
    if (d.malformed || !n.valid) return;
    std::optional<Key> key = ss3_key(n, final, d.alt);
    // A keypad key after rxvt's second Esc is that key with Alt.
    if (key && key->code != 0 && d.alt) key = alt_key(key->code);
    if (key) emit(out, *key);
}

// DCS 1 $ r Ps SP q ST: the cursor style in force (0 $ r: not known).
void finish_dcs(KeyDecoder& d, KeyEvents& out) {
    d.state = State::Ground;
    d.style_requested = false;
    std::string_view answer = d.parameters;
    if (d.malformed || !answer.starts_with("1$r") || !answer.ends_with(" q")) return;
    answer = answer.substr(3, answer.size() - 5);
    KeyEvent style{KeyEvent::Kind::CursorStyle, {}, {0, 0}};
    style.value = -1;
    if (!answer.empty()) {
        const Numbers n = parse_numbers(answer);
        if (!n.valid || n.count != 1) return;
        style.value = n.values[0];
    }
    out.push_back(style);
}

// The string of a DCS answer, up to its ST (ESC \\) or BEL.
void dcs_byte(KeyDecoder& d, std::uint8_t byte, KeyEvents& out) {
    if (byte == 27) {
        d.state = State::DcsEscape;
    } else if (byte == 7 || byte == 0x9C) {
        finish_dcs(d, out);
    } else if (d.parameters.size() < 32) {
        d.parameters.push_back(static_cast<char>(byte));
    } else {
        d.malformed = true;
    }
}

void start_utf8(KeyDecoder& d, std::uint8_t byte, KeyEvents& out) {
    if (byte >= 0xC2 && byte <= 0xDF) {
        d.code_point = byte & 0x1F, d.utf8_left = 1, d.utf8_minimum = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        d.code_point = byte & 0x0F, d.utf8_left = 2, d.utf8_minimum = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        d.code_point = byte & 0x07, d.utf8_left = 3, d.utf8_minimum = 0x10000;
    } else {
        emit_unmappable(out);  // a stray continuation byte, or no UTF-8 at all
        return;
    }
    d.state = State::Utf8;
}

void finish_utf8(KeyDecoder& d, KeyEvents& out) {
    d.state = State::Ground;
    const char32_t c = d.code_point;
    const bool well_formed = c >= d.utf8_minimum && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    const std::optional<std::uint8_t> byte = well_formed ? cp437_byte(c) : std::nullopt;
    if (byte)
        emit(out, {*byte, 0});
    else
        emit_unmappable(out);
}

void ground_byte(KeyDecoder& d, std::uint8_t byte, KeyEvents& out) {
    if (byte == 27)
        start_sequence(d, State::Escape);
    else if (byte < 32 || byte == 127)
        emit(out, control_key(byte));
    else if (byte < 128)
        emit(out, {byte, 0});
    else
        start_utf8(d, byte, out);
}

// Collects a parameter, or finishes the sequence; false when the byte does
// not belong to it (the sequence is dropped and the byte read afresh).
bool sequence_byte(KeyDecoder& d, std::uint8_t byte, KeyEvents& out) {
    if (byte >= 0x30 && byte <= 0x3F) {
        if (d.parameters.size() < 16)
            d.parameters.push_back(static_cast<char>(byte));
        else
            d.malformed = true;
    } else if (byte == '$' && d.state == State::Csi && d.parameters.starts_with('?')) {
        d.intermediate = '$';  // a mode report
    } else if (byte >= 0x20 && byte <= 0x2F && !(byte == '$' && d.state == State::Csi)) {
        d.malformed = true;                     // intermediate bytes: no key sends them
    } else if (byte >= 0x20 && byte <= 0x7E) {  // a final byte, or rxvt's '$' for Shift
        if (d.state == State::Csi)
            finish_csi(d, static_cast<char>(byte), out);
        else
            finish_ss3(d, static_cast<char>(byte), out);
    } else {
        d.state = State::Ground;
        return false;
    }
    return true;
}

// The byte after an Esc.
void escape_byte(KeyDecoder& d, std::uint8_t byte, KeyEvents& out) {
    if (byte == '[') {
        start_sequence(d, State::Csi);
    } else if (byte == 'O') {
        start_sequence(d, State::Ss3);
    } else if (byte == 27) {
        d.state = State::AltEscape;
    } else if (byte == 'P' && d.style_requested) {
        start_sequence(d, State::Dcs);
    } else if (const std::optional<Key> key = alt_key(byte)) {
        d.state = State::Ground;
        emit(out, *key);
    } else {
        d.state = State::Ground;
        emit(out, escape_key);
        ground_byte(d, byte, out);
    }
}

// Esc Esc and a sequence: rxvt's Alt with that key; Esc Esc and anything
// else: an Esc, then the second Esc with what follows.
void alt_escape_byte(KeyDecoder& d, std::uint8_t byte, KeyEvents& out) {
    if (byte == '[' || byte == 'O') {
        start_sequence(d, byte == '[' ? State::Csi : State::Ss3, true);
    } else {
        emit(out, escape_key);
        escape_byte(d, byte, out);
    }
}

// The byte after an Esc in a DCS answer: its ST, or the answer broken off.
void dcs_escape_byte(KeyDecoder& d, std::uint8_t byte, KeyEvents& out) {
    if (byte == '\\') {
        finish_dcs(d, out);
    } else {
        d.state = State::Escape;
        escape_byte(d, byte, out);
    }
}

// A byte of an SS3 or CSI sequence, or one read afresh after the sequence
// was dropped.
void sequence_or_ground_byte(KeyDecoder& d, std::uint8_t byte, KeyEvents& out) {
    if (!sequence_byte(d, byte, out)) ground_byte(d, byte, out);
}

// Esc [ [ starts the Linux console's F1 to F5.
void csi_byte(KeyDecoder& d, std::uint8_t byte, KeyEvents& out) {
    if (byte == '[' && d.parameters.empty() && !d.malformed)
        d.state = State::LinuxFunction;
    else
        sequence_or_ground_byte(d, byte, out);
}

// The letter after the Linux console's Esc [ [.
void linux_function_byte(KeyDecoder& d, std::uint8_t byte, KeyEvents& out) {
    d.state = State::Ground;
    if (byte >= 'A' && byte <= 'E')
        emit(out, {0, function_keys[byte - 'A'].plain});
    else if (byte < 0x20 || byte > 0x7E)
        ground_byte(d, byte, out);
}

// A continuation byte of a UTF-8 character; any other byte breaks it off.
void utf8_byte(KeyDecoder& d, std::uint8_t byte, KeyEvents& out) {
    if ((byte & 0xC0) != 0x80) {
        d.state = State::Ground;
        emit_unmappable(out);
        ground_byte(d, byte, out);
        return;
    }
    d.code_point = (d.code_point << 6) | (byte & 0x3F);
    if (--d.utf8_left == 0) finish_utf8(d, out);
}

}  // namespace

void decode_byte(KeyDecoder& d, std::uint8_t byte, std::chrono::milliseconds now, KeyEvents& out) {
    d.last_byte = now;
    if (d.cooked_bytes_left > 0) {
        --d.cooked_bytes_left;
        if (byte == '\n') byte = '\r';
    }
    switch (d.state) {
        case State::Ground: ground_byte(d, byte, out); return;
        case State::Escape: escape_byte(d, byte, out); return;
        case State::AltEscape: alt_escape_byte(d, byte, out); return;
        case State::Dcs: dcs_byte(d, byte, out); return;
        case State::DcsEscape: dcs_escape_byte(d, byte, out); return;
        case State::Csi: csi_byte(d, byte, out); return;
        case State::Ss3: sequence_or_ground_byte(d, byte, out); return;
        case State::LinuxFunction: linux_function_byte(d, byte, out); return;
        case State::Utf8: utf8_byte(d, byte, out); return;
    }
}

void decode_silence(KeyDecoder& d, std::chrono::milliseconds now, KeyEvents& out) {
    const std::optional<std::chrono::milliseconds> deadline = decoder_deadline(d);
    if (!deadline || now < *deadline) return;
    const State state = d.state;
    d.state = State::Ground;
    if (state == State::Escape) {
        emit(out, escape_key);
    } else if (state == State::AltEscape) {
        emit(out, escape_key);
        emit(out, escape_key);
    } else if (state == State::Ss3 && d.parameters.empty() && !d.malformed) {
        if (d.alt) emit(out, escape_key);
        emit(out, alt_o);
    } else if (state == State::Utf8) {
        emit_unmappable(out);
    } else if (state == State::Dcs || state == State::DcsEscape) {
        d.style_requested = false;  // the answer was broken off
    }
}

std::optional<std::chrono::milliseconds> decoder_deadline(const KeyDecoder& d) {
    if (d.state == State::Ground) return std::nullopt;
    return d.last_byte + escape_wait;
}

void reset_decoder(KeyDecoder& d) {
    start_sequence(d, State::Ground);
    d.cooked_bytes_left = 0;
}

}  // namespace zolt::platform
