#pragma once
// Code page 437, the PC's character set: how each byte looks on the display,
// sent to the terminal as UTF-8, and which typed characters it holds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zolt::platform {

// The byte's PC glyph in UTF-8: 0 as a blank, 1..31 and 127 as the PC's
// symbols, so no control byte ever reaches the terminal.
std::string_view cp437_glyph(std::uint8_t byte);

// Appends the glyphs of all the bytes.
void append_cp437(std::string& out, std::string_view bytes);

// The byte of a typed character: the upper half 128..255 only (the symbols
// of 1..31 and 127 stand for control codes, which the keyboard gives as keys
// of their own); nullopt when code page 437 does not hold it.
std::optional<std::uint8_t> cp437_byte(char32_t code_point);

}  // namespace zolt::platform
