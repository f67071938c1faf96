/*
 * Checks the conversions between code page 437 bytes and UTF-8 in both directions. Display text
 * goes through cp437_glyph and append_cp437, where even the codes below 32 become visible glyphs,
 * while append_utf8_text converts the upper half and leaves control codes as they are. In the
 * other direction, utf8_sequence measures and decodes typed bytes, and cp437_byte turns a code
 * point into its byte, for the upper half alone.
 */
#include "platform/linux/terminal/cp437.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zolt::platform {
namespace {

TEST(Cp437, ShowsEachByteAsThePcGlyph) {
    const std::pair<std::uint8_t, const char*> glyphs[] = {
        {0, " "},   {1, "☺"},   {7, "•"},   {8, "◘"},   {10, "◙"},  {13, "♪"},  {27, "←"},       {31, "▼"},  {32, " "},
        {'A', "A"}, {126, "~"}, {127, "⌂"}, {128, "Ç"}, {130, "é"}, {158, "₧"}, {176, "░"},      {179, "│"}, {201, "╔"},
        {219, "█"}, {225, "ß"}, {227, "π"}, {249, "∙"}, {250, "·"}, {254, "■"}, {255, "\u00a0"},
    };
    for (const auto& [byte, glyph] : glyphs) EXPECT_EQ(cp437_glyph(byte), glyph) << int(byte);
}

TEST(Cp437, NoByteBecomesAControlCharacter) {
    std::string all;
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would never
    // end.
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    std::string out;
    append_cp437(out, all);
    int characters = 0;
    for (const char byte : out) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would count as below 32
        // without this cast.
        const auto c = static_cast<unsigned char>(byte);
        EXPECT_FALSE(c < 32 || c == 127) << int(c);
        if ((c & 0xC0) != 0x80) ++characters;  // each UTF-8 character has one lead byte
    }
    EXPECT_EQ(characters, 256);
    // No C1 control either: U+0080..U+009F would be C2 80..C2 9F.
    EXPECT_EQ(out.find("\xc2\x80"), std::string::npos);
    for (unsigned char second = 0x80; second < 0xA0; ++second)
        EXPECT_EQ(out.find(std::string("\xc2") + static_cast<char>(second)), std::string::npos);
}

TEST(Cp437, TypedCharactersOfTheUpperHalfBecomeTheirByte) {
    for (int byte = 128; byte < 256; ++byte) {
        // A two-byte lead carries five bits of the code point, a three-byte lead four. For é, C3
        // A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
        const std::string_view glyph = cp437_glyph(static_cast<std::uint8_t>(byte));
        // Decode the glyph's UTF-8 back to its code point.
        char32_t c = static_cast<unsigned char>(glyph[0]) & (glyph.size() == 2 ? 0x1F : 0x0F);
        for (std::size_t i = 1; i < glyph.size(); ++i) c = (c << 6) | (static_cast<unsigned char>(glyph[i]) & 0x3F);
        // The round trip also proves the 128 glyphs distinct, since a shared one could give back
        // only one of its bytes.
        EXPECT_EQ(cp437_byte(c), byte);
    }
    EXPECT_EQ(cp437_byte(U'é'), 130);
    EXPECT_EQ(cp437_byte(U'€'), std::nullopt);
    EXPECT_EQ(cp437_byte(U'☺'), std::nullopt);  // stands for code 1, a key of its own
    EXPECT_EQ(cp437_byte(U'A'), std::nullopt);  // ASCII arrives as single bytes
}

TEST(Cp437, TheUpperHalfBecomesUtf8TextAndTheRestStaysAsItIs) {
    std::string out;
    // Three bytes grow here: 0x82 to two, 0xB0 to three and 0xFF to two, so 11 bytes become 15.
    append_utf8_text(out, std::string("caf\x82 \x01\r\n\x7f\xb0\xff", 11));
    EXPECT_EQ(out, std::string("caf\xc3\xa9 \x01\r\n\x7f\xe2\x96\x91\xc2\xa0", 15));
}

TEST(Cp437, FindsWellFormedUtf8SequencesOnly) {
    struct Case {
        std::string bytes;
        // Follows from the lead byte alone; 0 when that byte cannot start a sequence.
        std::size_t length;
        // Counts the leading bytes that can still belong to a well-formed sequence: E0 80 AF stops
        // at 1, as 80 may not follow E0.
        std::size_t fitting;
        char32_t code_point;  // when complete
    };
    const Case cases[] = {
        {"\xc3\xa9", 2, 2, U'é'},
        {"\xe2\x82\xac!", 3, 3, U'€'},
        {"\xf0\x9f\x98\x80", 4, 4, U'\U0001F600'},
        {"\xc3", 2, 1, 0},  // cut short, so far
        {"\xe2\x82", 3, 2, 0},
        {"\xc3(", 2, 1, 0},             // cut short
        {"a", 0, 0, 0},                 // ASCII is no sequence
        {"\xa9", 0, 0, 0},              // a continuation byte
        {"\xc0\xaf", 0, 0, 0},          // overlong leads
        {"\xe0\x80\xaf", 3, 1, 0},      // overlong
        {"\xed\xa0\x80", 3, 1, 0},      // a surrogate
        {"\xf4\x90\x80\x80", 4, 1, 0},  // past U+10FFFF
        {"\xf5\x80\x80\x80", 0, 0, 0},
        {"\xff", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const Utf8Sequence sequence = utf8_sequence(c.bytes);
        EXPECT_EQ(sequence.length, c.length) << c.bytes;
        EXPECT_EQ(sequence.fitting, c.fitting) << c.bytes;
        // The test for zero matters: a bad lead has 0 for both numbers, which are equal but
        // complete nothing.
        EXPECT_EQ(sequence.complete(), c.length != 0 && c.length == c.fitting) << c.bytes;
        if (sequence.complete()) {
            EXPECT_EQ(sequence.code_point, c.code_point) << c.bytes;
        }
        // Anything incomplete counts as one byte, so E2 82 gives 1, not 2.
        EXPECT_EQ(utf8_character_length(c.bytes), sequence.complete() ? c.length : 1) << c.bytes;
    }
}

}  // namespace
}  // namespace zolt::platform
