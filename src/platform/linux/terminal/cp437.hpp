#pragma once
// Code page 437, the PC's character set: how each byte looks on the display,
// sent to the terminal as UTF-8, and which typed characters it holds.

#include <cstddef>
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

// The PC's text as UTF-8 text, as a Linux name or text file holds it: each
// byte of the upper half 128..255 as its character, every other byte as it
// is (ASCII and the control codes stay themselves).
void append_utf8_text(std::string& out, std::string_view bytes);

// The UTF-8 sequence of two to four bytes that `bytes` begin, as far as they
// go: the length of the whole sequence their first byte begins (0 when it
// begins none: ASCII, a continuation byte, a byte UTF-8 never has), how
// many of the bytes given fit it (an overlong form, a surrogate or a code
// point past U+10FFFF fits no more than its first), and the code point once
// all of them do.
struct Utf8Sequence {
    std::size_t length = 0;
    std::size_t fitting = 0;
    char32_t code_point = 0;
    bool complete() const { return length != 0 && fitting == length; }
};
Utf8Sequence utf8_sequence(std::string_view bytes);

// How many bytes the first character of a UTF-8 text takes: a whole
// sequence, else one byte (ASCII, or a byte of no sequence).
std::size_t utf8_character_length(std::string_view text);

// The byte of a typed character: the upper half 128..255 only (the symbols
// of 1..31 and 127 stand for control codes, which the keyboard gives as keys
// of their own); nullopt when code page 437 does not hold it.
std::optional<std::uint8_t> cp437_byte(char32_t code_point);

}  // namespace zolt::platform
