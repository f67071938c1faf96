#pragma once
// The line editor as a state machine free of input and output: the line,
// its cursor and mode, the keys and what they do to the line. read_line
// reads the keys and draws the line; these only edit.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/text.hpp"
#include "platform/host.hpp"

namespace zolt::console {

inline constexpr std::size_t max_line_length = 255;

struct LineEditor {
    Text line;
    std::size_t cursor = 0;  // 0..line.size()
    bool insert_mode = false;
};

enum class EditAction {
    Type,   // the key's character goes into the line
    Enter,  // ends the line
    Break,  // Ctrl-C, Ctrl-Break
    Left,
    Right,  // at the end of the line a blank is typed
    WordLeft,
    WordRight,
    Home,
    End,
    DeleteToEnd,
    DeleteLine,
    CtrlEnter,  // nothing, insert mode off
    NoEffect,   // F1 to F12, Ctrl-T: nothing, insert mode kept
    ToggleInsert,
    Delete,
    Backspace,
    Tab,
    Bell,
};

// A key with a character goes by its code, one without by its scan code.
EditAction key_action(platform::Key key);
// The same for a character code alone (a byte of redirected input).
EditAction character_action(std::uint8_t code);

inline constexpr std::size_t unchanged = static_cast<std::size_t>(-1);

// What one step did: the first line position to be drawn again (unchanged
// when none), and whether the bell sounds.
struct EditStep {
    std::size_t changed_from = unchanged;
    bool bell = false;
};

// Puts characters in at the cursor in the current mode, as one group: a
// group that would pass the line's limit is refused whole, with the bell.
EditStep type_characters(LineEditor& editor, std::string_view characters);

// Every other action; Type, Enter and Break leave the editor alone (read_line
// handles them).
EditStep apply_action(LineEditor& editor, EditAction action);

}  // namespace zolt::console
