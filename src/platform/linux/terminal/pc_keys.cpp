#include "platform/linux/terminal/pc_keys.hpp"

#include <array>
#include <string_view>

#include "platform/linux/terminal/cp437.hpp"

namespace zolt::platform {

namespace {

using enum KeyName;

// The scan codes of a key without a character: alone, with Shift, Ctrl and
// Alt. The cursor keys with Shift are the plain keys, as on the PC.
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
constexpr Scans no_key{0, 0, 0, 0};

// Each named key's PC key: a key without a character by its scan codes, or
// a keypad key by the character it types (0: none). The keypad's digits are
// its navigation keys, and its 5 is no key, as on the PC without NumLock.
struct PcForm {
    KeyName name;
    Scans scans;
    char character;
};

constexpr std::array<PcForm, key_name_count - 1> pc_forms = {{
    {Up, up, 0},
    {Down, down, 0},
    {Right, right, 0},
    {Left, left, 0},
    {Home, home, 0},
    {End, end, 0},
    {PageUp, page_up, 0},
    {PageDown, page_down, 0},
    {Insert, insert, 0},
    {Delete, del, 0},
    {F1, {59, 84, 94, 104}, 0},
    {F2, {60, 85, 95, 105}, 0},
    {F3, {61, 86, 96, 106}, 0},
    {F4, {62, 87, 97, 107}, 0},
    {F5, {63, 88, 98, 108}, 0},
    {F6, {64, 89, 99, 109}, 0},
    {F7, {65, 90, 100, 110}, 0},
    {F8, {66, 91, 101, 111}, 0},
    {F9, {67, 92, 102, 112}, 0},
    {F10, {68, 93, 103, 113}, 0},
    {F11, {133, 135, 137, 139}, 0},
    {F12, {134, 136, 138, 140}, 0},
    {BackTab, {15, 15, 15, 165}, 0},
    {KeypadEnter, no_key, '\r'},
    {KeypadEquals, no_key, '='},
    {KeypadMultiply, no_key, '*'},
    {KeypadPlus, no_key, '+'},
    {KeypadComma, no_key, '+'},  // xterm's VT220 keyboard sends it for the keypad's +
    {KeypadMinus, no_key, '-'},
    {KeypadPoint, del, 0},
    {KeypadDivide, no_key, '/'},
    {Keypad0, insert, 0},
    {Keypad1, end, 0},
    {Keypad2, down, 0},
    {Keypad3, page_down, 0},
    {Keypad4, left, 0},
    {Keypad5, no_key, 0},
    {Keypad6, right, 0},
    {Keypad7, home, 0},
    {Keypad8, up, 0},
    {Keypad9, page_up, 0},
}};

constexpr bool in_name_order() {
    for (std::size_t i = 0; i < pc_forms.size(); ++i)
        if (static_cast<std::size_t>(pc_forms[i].name) != i + 1) return false;
    return true;
}
static_assert(in_name_order(), "pc_forms holds every named key, in the order of KeyName");

PcKey key(std::uint8_t code, std::uint8_t scan) { return {PcKey::Kind::Key, {code, scan}}; }

PcKey modified(const Scans& scans, std::uint8_t modifiers) {
    if (modifiers & ctrl_modifier) return key(0, scans.ctrl);
    if (modifiers & alt_modifier) return key(0, scans.alt);
    if (modifiers & shift_modifier) return key(0, scans.shift);
    return key(0, scans.plain);
}

// The scan code of the key that types an ASCII byte on the PC's US layout,
// with Shift or Ctrl as the byte needs.
std::uint8_t key_scan(std::uint8_t byte) {
    switch (byte) {
        case 8:
        case 127: return 14;  // Backspace, whichever the terminal sends
        case 9: return 15;
        case 10:  // Ctrl-J, as Ctrl-Enter
        case 13: return 28;
        case 27: return 1;
        case ' ': return 57;
        default: break;
    }
    // Ctrl with the key of the byte 64 above: Ctrl-A, and Ctrl-@ as Ctrl-2.
    const std::uint8_t typed = byte < 32 ? static_cast<std::uint8_t>(byte + 64) : byte;
    // The keyboard's rows, unshifted and shifted, from their first scan code.
    struct Row {
        std::uint8_t first_scan;
        std::string_view plain, shifted;
    };
    static constexpr std::array<Row, 4> rows = {{
        {2, "1234567890-=", "!@#$%^&*()_+"},
        {16, "qwertyuiop[]", "QWERTYUIOP{}"},
        {30, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
        {43, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    }};
    for (const Row& row : rows) {
        std::size_t at = row.plain.find(static_cast<char>(typed));
        if (at == std::string_view::npos) at = row.shifted.find(static_cast<char>(typed));
        if (at != std::string_view::npos) return static_cast<std::uint8_t>(row.first_scan + at);
    }
    return 0;
}

// The scan code a key gives with Alt: the digit row's own Alt codes (Alt-1 to
// Alt-=, 120..131), Alt-Tab's, and every other key's own scan code.
std::uint8_t alt_scan(std::uint8_t scan) {
    if (scan >= 2 && scan <= 13) return static_cast<std::uint8_t>(scan + 118);
    if (scan == 15) return 165;
    return scan;
}

// A character with Alt is the Alt combination of its key, a control
// character's too (Alt with Esc, or with Ctrl and a letter, which the PC
// gives as Alt with the letter): the editor has none of them, so they only
// ring its bell. Shift and Ctrl are in the character already. Beyond ASCII,
// the character in code page 437.
PcKey character_key(char32_t character, std::uint8_t modifiers) {
    if (character >= 128) {
        const std::optional<std::uint8_t> byte = cp437_byte(character);
        return byte ? key(*byte, 0) : PcKey{PcKey::Kind::Untypeable, {}};
    }
    const auto byte = static_cast<std::uint8_t>(character);
    if (modifiers & alt_modifier) return key(0, alt_scan(key_scan(byte)));
    // Ctrl-@ has no character code: code 0 with scan 0 would be Ctrl-Break.
    if (byte < 32 || byte == 127) return key(byte == 127 ? 8 : byte, key_scan(byte));
    return key(byte, 0);
}

}  // namespace

PcKey pc_key(const TerminalKey& terminal_key) {
    if (terminal_key.name == Character) return character_key(terminal_key.character, terminal_key.modifiers);
    const PcForm& form = pc_forms[static_cast<std::size_t>(terminal_key.name) - 1];
    if (form.character != 0) return character_key(static_cast<unsigned char>(form.character), terminal_key.modifiers);
    if (form.scans.plain == 0) return {PcKey::Kind::None, {}};
    return modified(form.scans, terminal_key.modifiers);
}

}  // namespace zolt::platform
