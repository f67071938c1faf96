#pragma once
// A key as the terminal sends it, before the PC's key table gives it a
// character and scan code: its name, or a character, and the modifiers
// held with it.

#include <cstdint>

namespace zolt::platform {

enum class KeyName : std::uint8_t {
    Character,  // a character key, and the control characters (Enter, Tab, Backspace, Esc, Ctrl with a key)
    Up,
    Down,
    Right,
    Left,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    BackTab,  // Shift-Tab's own sequence
    // The keypad in its application mode (DECKPAM).
    KeypadEnter,
    KeypadEquals,
    KeypadMultiply,
    KeypadPlus,
    KeypadComma,
    KeypadMinus,
    KeypadPoint,
    KeypadDivide,
    Keypad0,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad4,
    Keypad5,
    Keypad6,
    Keypad7,
    Keypad8,
    Keypad9,
};

inline constexpr int key_name_count = static_cast<int>(KeyName::Keypad9) + 1;

// The modifier bits, as xterm numbers them (its parameter is 1 + these).
inline constexpr std::uint8_t shift_modifier = 1;
inline constexpr std::uint8_t alt_modifier = 2;
inline constexpr std::uint8_t ctrl_modifier = 4;

struct TerminalKey {
    KeyName name = KeyName::Character;
    std::uint8_t modifiers = 0;
    char32_t character = 0;  // of a Character key: its Unicode code point; 0 for the others
    friend bool operator==(const TerminalKey&, const TerminalKey&) = default;
};

}  // namespace zolt::platform
