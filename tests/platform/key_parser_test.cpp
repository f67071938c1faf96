/*
 * Checks that a KeyParser turns terminal bytes into keys made of a name, modifier bits and a
 * character. Each case sends its bytes at time 0 through parse_byte, lets parse_silence settle
 * what is pending, and compares the resulting keys as text. Unlike the events in the decoder's
 * tests, these keys keep what the terminal said: shift stays on a cursor key, byte 127 stays 127,
 * and a character outside code page 437 keeps its code point.
 */
#include "platform/linux/terminal/key_parser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolt::platform {
namespace {

using std::chrono::milliseconds;

// The name is printed as its number in the enumeration, so a failure shows Left as a number. The
// three parts together tell keys apart: Alt-X and a plain x differ in the middle one.
std::string shown(const TerminalKey& key) {
    return "{" + std::to_string(static_cast<int>(key.name)) + "," + std::to_string(key.modifiers) + "," +
           std::to_string(static_cast<unsigned>(key.character)) + "}";
}

// The keys of bytes that arrive together at time 0, then silence.
std::string parsed(std::string_view bytes) {
    KeyParser parser;
    TerminalInputs inputs;
    for (const char byte : bytes) parse_byte(parser, static_cast<unsigned char>(byte), milliseconds{0}, inputs);
    // Exactly the deadline of a last byte sent at time 0; without this call the cases that end in
    // a lone Esc would yield nothing for it.
    parse_silence(parser, escape_wait, inputs);
    std::string text;
    for (const TerminalInput& input : inputs) text += shown(input.key);
    return text;
}

std::string shown(const std::vector<TerminalKey>& keys) {
    std::string text;
    for (const TerminalKey& key : keys) text += shown(key);
    return text;
}

struct Case {
    const char* what;
    // Holds NUL bytes as well, which the first case of the Characters table needs.
    std::string bytes;
    std::vector<TerminalKey> keys;
};

// Has to share a namespace with Case for GoogleTest to find it.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class ParsesTerminalKeys : public ::testing::TestWithParam<Case> {};

TEST_P(ParsesTerminalKeys, AsTheirNamesAndModifiers) {
    EXPECT_EQ(parsed(GetParam().bytes), shown(GetParam().keys)) << GetParam().what;
}

// The modifiers are bits joined with |, so ctrl | shift is a key with both, and their order does
// not matter.
constexpr std::uint8_t shift = shift_modifier, alt = alt_modifier, ctrl = ctrl_modifier;

// A named key has character 0. The NUL byte also has character 0 but the name Character, so the
// two stay distinct.
TerminalKey named(KeyName name, std::uint8_t modifiers = 0) { return {name, modifiers, 0}; }
TerminalKey character(char32_t c, std::uint8_t modifiers = 0) { return {KeyName::Character, modifiers, c}; }

// Each place a modifier comes from: xterm's parameter, rxvt's finals and its
// second Esc, and Esc before a character.
INSTANTIATE_TEST_SUITE_P(
    Modifiers, ParsesTerminalKeys,
    ::testing::Values(Case{"xterm's parameter",
                           "\x1b[1;6D\x1b[3;3~\x1bO5P",
                           {named(KeyName::Left, shift | ctrl), named(KeyName::Delete, alt), named(KeyName::F1, ctrl)}},
                      Case{"rxvt's finals",
                           "\x1b[7^\x1b[2$\x1b[11@\x1b[d\x1bOa",
                           {named(KeyName::Home, ctrl), named(KeyName::Insert, shift), named(KeyName::F1, ctrl | shift),
                            named(KeyName::Left, shift), named(KeyName::Up, ctrl)}},
                      Case{"rxvt's second esc",
                           "\x1b\x1b[D\x1b\x1b[7^\x1b\x1bOM",
                           {named(KeyName::Left, alt), named(KeyName::Home, ctrl | alt),
                            named(KeyName::KeypadEnter, alt)}},
                      Case{"the Linux console's shifted function keys",
                           "\x1b[25~\x1b[34~",
                           {named(KeyName::F3, shift), named(KeyName::F10, shift)}},
                      Case{"shift-tab", "\x1b[Z", {named(KeyName::BackTab, shift)}}));

// Control bytes are not translated into keys: a carriage return is the character 13, while the
// keypad's Enter has a name of its own. Esc before a byte only adds alt and keeps the character,
// so Esc and byte 3 give 3 with alt. Broken UTF-8 gives one replacement character, and the a that
// cut it short still arrives.
INSTANTIATE_TEST_SUITE_P(
    Characters, ParsesTerminalKeys,
    ::testing::Values(Case{"ascii and control characters as they are",
                           std::string("a\x03\r\x7f\x00", 5),
                           {character('a'), character(3), character('\r'), character(127), character(0)}},
                      Case{"esc before one is alt with it",
                           "\x1bx\x1b\x03\x1b\r",
                           {character('x', alt), character(3, alt), character('\r', alt)}},
                      Case{"esc alone", "\x1b", {character(27)}},
                      Case{"esc esc together is alt with esc", "\x1b\x1b", {character(27, alt)}},
                      Case{"utf-8 as its code point", "\xc3\xa9\xe2\x82\xac", {character(0xE9), character(0x20AC)}},
                      Case{"broken utf-8 as the replacement character",
                           "\xc3"
                           "a\xff",
                           {character(replacement_character), character('a'), character(replacement_character)}},
                      Case{"the keypad by its keys",
                           "\x1bOp\x1bOu\x1bOn\x1bOl\x1bOM",
                           {named(KeyName::Keypad0), named(KeyName::Keypad5), named(KeyName::KeypadPoint),
                            named(KeyName::KeypadComma), named(KeyName::KeypadEnter)}}));

}  // namespace
}  // namespace zolt::platform
