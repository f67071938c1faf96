/*
 * Feeds terminal byte sequences to a KeyDecoder and checks the events that come out: keys as pairs
 * of code and scan number, or cursor, mode and style reports. Bytes go in one at a time through
 * decode_byte, each with a time, and decode_silence then settles what is still pending, such as a
 * lone Esc. The tables pair sequences with the keys expected, and both sides are compared as text
 * made by shown. The single tests at the end drive a decoder of their own, because there the
 * times, the deadline, the request flags or the count of cooked bytes matter.
 */
#include "platform/linux/terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolt::platform {
namespace {

using std::chrono::milliseconds;

// The last two members, number and value, are left out: a key event has no use for them and shown
// does not print them for one.
KeyEvent key(std::uint8_t code, std::uint8_t scan) { return {KeyEvent::Kind::Key, {code, scan}, {0, 0}}; }
// With code 0 the scan number alone tells the key, so up is {0,72}.
KeyEvent extended(std::uint8_t scan) { return key(0, scan); }
// A plain character is expected with scan 0, so typed(13) would not compare equal to Enter, which
// is key(13, 28).
KeyEvent typed(std::uint8_t code) { return key(code, 0); }
const KeyEvent unmappable{KeyEvent::Kind::Unmappable, {}, {0, 0}};
KeyEvent report(int row, int column) { return {KeyEvent::Kind::CursorReport, {}, {row, column}}; }
// The mode goes into number and its setting into value; style_report puts its style into value too
// and leaves number at 0.
KeyEvent mode_report(int mode, int setting) { return {KeyEvent::Kind::ModeReport, {}, {0, 0}, mode, setting}; }
KeyEvent style_report(int style) { return {KeyEvent::Kind::CursorStyle, {}, {0, 0}, 0, style}; }

// The bytes arrive together at time 0; then the terminal stays silent.
KeyEvents decode(KeyDecoder& decoder, std::string_view bytes) {
    KeyEvents events;
    // A plain char may be signed; the cast keeps bytes from 0x80 up from turning negative, which
    // the UTF-8 cases depend on.
    for (const char byte : bytes) decode_byte(decoder, static_cast<unsigned char>(byte), milliseconds{0}, events);
    // The last byte came at time 0, so escape_wait is exactly its deadline: here a pending Esc
    // becomes a key and an unfinished sequence is dropped.
    decode_silence(decoder, escape_wait, events);
    return events;
}

// A new decoder for each call keeps one case's leftovers out of the next. Tests whose flags must
// last from call to call pass their own decoder to the other overload.
KeyEvents decode(std::string_view bytes) {
    KeyDecoder decoder;
    return decode(decoder, bytes);
}

// Prints only the members that belong to the event's kind, so a difference in the others goes
// unnoticed. Enter becomes {13,28}, and an empty list becomes the empty text that the tests expect
// for dropped bytes.
std::string shown(const KeyEvents& events) {
    std::string text;
    for (const KeyEvent& e : events) {
        if (e.kind == KeyEvent::Kind::Key)
            text += "{" + std::to_string(e.key.code) + "," + std::to_string(e.key.scan) + "}";
        else if (e.kind == KeyEvent::Kind::CursorReport)
            text += "report(" + std::to_string(e.report.row) + "," + std::to_string(e.report.column) + ")";
        else if (e.kind == KeyEvent::Kind::ModeReport)
            text += "mode(" + std::to_string(e.number) + "," + std::to_string(e.value) + ")";
        else if (e.kind == KeyEvent::Kind::CursorStyle)
            text += "style(" + std::to_string(e.value) + ")";
        else
            text += "unmappable";
    }
    return text;
}

struct Case {
    const char* terminal;
    // A std::string and not a char pointer, because some cases contain a NUL byte and state their
    // length.
    std::string bytes;
    KeyEvents keys;
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay beside
// Case; without it a parameter would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.terminal; }

class DecodesTerminalKeys : public ::testing::TestWithParam<Case> {};

TEST_P(DecodesTerminalKeys, AsThePcKey) {
    const Case& c = GetParam();
    EXPECT_EQ(shown(decode(c.bytes)), shown(c.keys)) << c.terminal;
}

const KeyEvent up = extended(72), down = extended(80), left = extended(75), right = extended(77);
const KeyEvent home = extended(71), end = extended(79), page_up = extended(73), page_down = extended(81);
// Esc by itself has both a code and a scan number, {27,1}, while Alt-Esc is expected below as
// extended(1), {0,1}.
const KeyEvent insert = extended(82), del = extended(83), escape = key(27, 1);

// When a letter ends the sequence, the letter names the key and the number after the semicolon the
// modifier: 2 is shift, 3 alt, 5 ctrl. So Esc [1;5D is Ctrl-Left, 115 instead of 75. When a tilde
// ends it, the first number names the key: Esc [6;5~ is Ctrl-PgDn, 118. Shift makes no difference
// to cursor keys but does to function keys, where Esc [1;2P gives 84 and not 59. Keypad forms
// carry the modifier right after the O, as in Esc O5t for 115.
INSTANTIATE_TEST_SUITE_P(
    Xterm, DecodesTerminalKeys,
    ::testing::Values(
        Case{"cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D", {up, down, right, left}},
        Case{"application cursor keys", "\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF", {up, down, right, left, home, end}},
        Case{"home and end", "\x1b[H\x1b[F", {home, end}},
        Case{"editing keys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {insert, del, page_up, page_down}},
        Case{"ctrl cursor keys",
             "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[1;5A\x1b[1;5B",
             {extended(115), extended(116), extended(119), extended(117), extended(141), extended(145)}},
        Case{"ctrl page keys", "\x1b[6;5~\x1b[5;5~", {extended(118), extended(132)}},
        Case{"shift cursor keys are the plain ones", "\x1b[1;2D\x1b[1;2H", {left, home}},
        Case{"alt cursor keys", "\x1b[1;3A\x1b[1;3D\x1b[3;3~", {extended(152), extended(155), extended(163)}},
        Case{"F1 to F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {extended(59), extended(60), extended(61), extended(62)}},
        Case{"F5 to F12",
             "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
             {extended(63), extended(64), extended(65), extended(66), extended(67), extended(68), extended(133),
              extended(134)}},
        Case{"modified function keys",
             "\x1b[1;2P\x1b[1;5R\x1b[15;3~\x1b[24;5~\x1b[21;2~",
             {extended(84), extended(96), extended(108), extended(138), extended(93)}},
        Case{"shift-tab", "\x1b[Z", {extended(15)}},
        // With NumLock on the keypad sends its digits as they are, so its
        // application-mode digits are the keys it has without NumLock; 5 is
        // none.
        Case{"keypad in application mode: the navigation keys",
             "\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy\x1bOn",
             {insert, end, down, page_down, left, right, home, up, page_up, del}},
        Case{"keypad in application mode: signs and enter",
             "\x1bOk\x1bOm\x1bOj\x1bOo\x1bOM\x1bOl",
             {typed('+'), typed('-'), typed('*'), typed('/'), key(13, 28), typed('+')}},
        Case{"keypad navigation keys with modifiers", "\x1bO5t\x1bO5w\x1bO2x", {extended(115), extended(119), up}},
        Case{"editing keys in keypad transmit mode",
             "\x1b[2~\x1b[3~\x1b[1;5F\x1bOH",
             {insert, del, extended(117), home}}));

// The second bracket in Esc [[A must not end the sequence, although a bracket there could be a
// final byte; the letter after it chooses F1 to F5. Shifted function keys have numbers of their
// own here instead of a modifier: 34 gives 93, the same key that xterm sends as Esc [21;2~.
INSTANTIATE_TEST_SUITE_P(
    Vt220AndLinuxConsole, DecodesTerminalKeys,
    ::testing::Values(Case{"find and select as home and end", "\x1b[1~\x1b[4~", {home, end}},
                      Case{"F1 to F4 numbered",
                           "\x1b[11~\x1b[12~\x1b[13~\x1b[14~",
                           {extended(59), extended(60), extended(61), extended(62)}},
                      Case{"Linux console F1 to F5",
                           "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
                           {extended(59), extended(60), extended(61), extended(62), extended(63)}},
                      Case{"Linux console shift-F3 to shift-F10", "\x1b[25~\x1b[34~", {extended(86), extended(93)}}));

// The last byte carries the modifier: ^ is ctrl, $ shift and @ both, and a small letter means
// shift after [ but ctrl after O. Where modifiers meet, ctrl wins over alt and shift, and alt over
// shift: Esc Esc [7^ is Ctrl-Home, 119, and Esc Esc [d is Alt-Left, 155. The decoder cannot settle
// Esc Esc O at once, since a letter could still make it a keypad key; the silence turns it into
// Alt-Esc and a typed O.
INSTANTIATE_TEST_SUITE_P(
    Rxvt, DecodesTerminalKeys,
    ::testing::Values(
        Case{"home and end", "\x1b[7~\x1b[8~", {home, end}},
        Case{"ctrl cursor keys",
             "\x1bOd\x1bOc\x1bOa\x1bOb",
             {extended(115), extended(116), extended(141), extended(145)}},
        Case{"shift cursor keys", "\x1b[a\x1b[b\x1b[c\x1b[d", {up, down, right, left}},
        Case{"ctrl editing keys",
             "\x1b[7^\x1b[8^\x1b[6^\x1b[5^",
             {extended(119), extended(117), extended(118), extended(132)}},
        Case{"shift and ctrl-shift forms", "\x1b[2$\x1b[11^\x1b[11@", {insert, extended(94), extended(94)}},
        // Alt is a second Esc before the key's own sequence.
        Case{"alt cursor keys",
             "\x1b\x1b[D\x1b\x1b[C\x1b\x1b[A\x1b\x1b[B",
             {extended(155), extended(157), extended(152), extended(160)}},
        Case{"alt editing keys",
             "\x1b\x1b[7~\x1b\x1b[8~\x1b\x1b[3~\x1b\x1b[2~\x1b\x1b[5~",
             {extended(151), extended(159), extended(163), extended(162), extended(153)}},
        Case{"alt function keys", "\x1b\x1b[11~\x1b\x1b[24~", {extended(104), extended(140)}},
        Case{"alt with ctrl and shift forms",
             "\x1b\x1b[7^\x1b\x1bOd\x1b\x1b[d",
             {extended(119), extended(115), extended(155)}},
        Case{"alt keypad keys",
             "\x1b\x1bOr\x1b\x1bOt\x1b\x1bOM\x1b\x1bOk",
             {extended(160), extended(155), extended(28), extended(131)}},
        // Esc Esc together is Alt-Esc, whatever follows, but a key's sequence.
        Case{"esc esc then a letter", "\x1b\x1bx", {extended(1), typed('x')}},
        Case{"esc esc then an o alone", "\x1b\x1bO", {extended(1), typed('O')}},
        Case{"esc esc then esc", "\x1b\x1b\x1b", {extended(1), escape}}));

// One terminal mixes both styles here, numbered Home and End beside xterm's modifier parameter, so
// the decoder cannot settle on a single dialect.
INSTANTIATE_TEST_SUITE_P(TmuxAndScreen, DecodesTerminalKeys,
                         ::testing::Values(Case{"home, end and ctrl arrows",
                                                "\x1b[1~\x1b[4~\x1b[1;5D\x1b[1;5C\x1b[1;5F",
                                                {home, end, extended(115), extended(116), extended(117)}}));

// A control letter keeps its byte as the code and takes the scan number of the letter's key: byte
// 3 gives {3,46}, and 46 is also what Alt-C gives below. Delete and backspace, 0x7f and 0x08, are
// one key. The length 5 is needed because a literal alone would stop at its NUL, which here is a
// key too, {0,3}.
INSTANTIATE_TEST_SUITE_P(
    ControlBytes, DecodesTerminalKeys,
    ::testing::Values(Case{"both backspaces", "\x7f\x08", {key(8, 14), key(8, 14)}},
                      Case{"enter, ctrl-j and tab", "\r\n\t", {key(13, 28), key(10, 28), key(9, 15)}},
                      Case{"ctrl letters with their scan codes",
                           "\x03\x01\x1a\x11\x13\x05",
                           {key(3, 46), key(1, 30), key(26, 44), key(17, 16), key(19, 31), key(5, 18)}},
                      Case{"ctrl with the other keys",
                           std::string("\x1c\x1d\x1e\x1f\x00", 5),
                           {key(28, 43), key(29, 27), key(30, 7), key(31, 12), extended(3)}},
                      Case{"printable bytes", "a Z~", {typed('a'), typed(' '), typed('Z'), typed('~')}}));

// Alt gives code 0 and the scan number of the key alone, so shift and ctrl disappear: Esc ! and
// Esc 1 are both 120, and Esc with byte 1 is Alt-A, 30. Esc O and Esc P could each begin something
// longer, so what follows decides. Some literals are split because a hex escape swallows every hex
// digit after it: written together, the 1 after \x1b would join the escape.
INSTANTIATE_TEST_SUITE_P(
    EscAndAlt, DecodesTerminalKeys,
    ::testing::Values(
        Case{"lone esc", "\x1b", {escape}},
        // Esc before a control key is Alt with that key, as the PC gives Alt
        // with Ctrl and a letter: Alt with the letter.
        Case{"esc esc together is alt-esc", "\x1b\x1b", {extended(1)}},
        Case{"alt with ctrl and a letter", "\x1b\x01\x1b\x03\x1b\x1a", {extended(30), extended(46), extended(44)}},
        Case{"alt with ctrl and the other keys",
             std::string("\x1b\x00\x1b\x1c\x1b\x1d\x1b\x1e\x1b\x1f", 10),
             {extended(121), extended(43), extended(27), extended(125), extended(130)}},
        Case{"esc before a character beyond ascii is esc and the character", "\x1b\xc3\xa9", {escape, typed(130)}},
        Case{"alt with backspace, enter, tab and space",
             "\x1b\x7f\x1b\x08\x1b\r\x1b\n\x1b\t\x1b ",
             {extended(14), extended(14), extended(28), extended(28), extended(165), extended(57)}},
        Case{"alt with punctuation",
             "\x1b.\x1b,\x1b/\x1b;\x1b'\x1b`\x1b\\\x1b]",
             {extended(52), extended(51), extended(53), extended(39), extended(40), extended(41), extended(43),
              extended(27)}},
        Case{"alt with shifted keys is alt with the key",
             "\x1b!\x1b)\x1b_\x1b+\x1b>\x1b?\x1b\"\x1b~\x1b{",
             {extended(120), extended(129), extended(130), extended(131), extended(52), extended(53), extended(40),
              extended(41), extended(26)}},
        Case{"alt letters",
             "\x1bq\x1bp\x1b"
             "A\x1bl\x1bz\x1bM",
             {extended(16), extended(25), extended(30), extended(38), extended(44), extended(50)}},
        Case{"alt digits, minus and equals",
             "\x1b"
             "1\x1b"
             "9\x1b"
             "0\x1b-\x1b=",
             {extended(120), extended(128), extended(129), extended(130), extended(131)}},
        Case{"alt-o alone", "\x1bO", {extended(24)}},
        Case{"alt-shift-p with no answer asked for", "\x1bP", {extended(25)}}));

// A sequence that means nothing must vanish whole, without its tail showing up as typed text; the
// letters after some of them show that decoding goes on normally. A new Esc or a control byte ends
// an unfinished sequence and still counts itself: Esc [1 and then a carriage return give just
// Enter. The cursor report is dropped because no decoder here has report_requested set.
INSTANTIATE_TEST_SUITE_P(DroppedSequences, DecodesTerminalKeys,
                         ::testing::Values(Case{"unknown numbers", "\x1b[99~\x1b[9~a", {typed('a')}},
                                           Case{"mouse and device reports", "\x1b[<0;3;4M\x1b[?1;2c\x1b[I", {}},
                                           Case{"a late cursor report", "\x1b[24;80R", {}},
                                           Case{"an unfinished sequence", "\x1b[1;", {}},
                                           Case{"a sequence broken off by a new one", "\x1b[1\x1b[A", {up}},
                                           Case{"a sequence broken off by a control byte", "\x1b[1\r", {key(13, 28)}},
                                           Case{"intermediate bytes", "\x1b[2 q", {}},
                                           Case{"an overlong sequence", "\x1b[11111111111111111111~x", {typed('x')}}));

// The bytes c3 a9 decode to U+00E9, which is 130 in code page 437. The smiling face and the house
// have places in that page too, but at 1 and 127, where typing them would pass for control codes.
// A broken character yields one unmappable event and the byte that broke it is still decoded, so
// c3 and then a give unmappable and a typed a. In the overlong case five bytes make three events,
// not one for each byte.
INSTANTIATE_TEST_SUITE_P(
    Utf8, DecodesTerminalKeys,
    ::testing::Values(
        Case{"characters of code page 437",
             "\xc3\xa9\xc3\x87\xc3\x9f\xc2\xa0\xe2\x96\x91",
             {typed(130), typed(128), typed(225), typed(255), typed(176)}},
        Case{"characters it lacks", "\xe2\x82\xac\xf0\x9f\x98\x80", {unmappable, unmappable}},
        Case{"the symbols of control codes are not typed", "\xe2\x98\xba\xe2\x8c\x82", {unmappable, unmappable}},
        Case{"a stray continuation byte",
             "\x80"
             "a",
             {unmappable, typed('a')}},
        Case{"a character broken off",
             "\xc3"
             "a",
             {unmappable, typed('a')}},
        Case{"a character cut short by silence", "\xe2\x82", {unmappable}},
        Case{"overlong forms", "\xc0\x80\xe0\x83\x89", {unmappable, unmappable, unmappable}},
        Case{"no UTF-8 at all", "\xff", {unmappable}}));

TEST(KeyDecoder, ALoneEscWaitsForTheSilence) {
    KeyDecoder decoder;
    KeyEvents events;
    decode_byte(decoder, 27, milliseconds{100}, events);
    // The deadline counts from the time passed with the byte, not from zero.
    EXPECT_EQ(decoder_deadline(decoder), milliseconds{100} + escape_wait);
    // One millisecond early nothing may come out; reaching the deadline exactly, at 130, is
    // enough. This pins escape_wait to 30 milliseconds.
    decode_silence(decoder, milliseconds{129}, events);
    EXPECT_TRUE(events.empty());
    decode_silence(decoder, milliseconds{130}, events);
    EXPECT_EQ(shown(events), shown({escape}));
    // With nothing pending there is no deadline, so a caller has no reason to wake up for the
    // decoder.
    EXPECT_EQ(decoder_deadline(decoder), std::nullopt);
}

TEST(KeyDecoder, EachByteOfASequenceRestartsTheWait) {
    KeyDecoder decoder;
    KeyEvents events;
    decode_byte(decoder, 27, milliseconds{0}, events);
    decode_byte(decoder, '[', milliseconds{25}, events);
    // The Esc alone would have run out at 30, but the bracket at 25 moved the deadline to 55, so
    // this silence must change nothing.
    decode_silence(decoder, milliseconds{40}, events);
    decode_byte(decoder, '1', milliseconds{50}, events);
    decode_silence(decoder, milliseconds{79}, events);
    EXPECT_TRUE(events.empty());
    // The whole sequence takes 79 milliseconds, far beyond one wait, yet no gap reaches 30: the
    // last one, from 50 to 79, is 29.
    decode_byte(decoder, '~', milliseconds{79}, events);
    EXPECT_EQ(shown(events), shown({home}));
}

TEST(KeyDecoder, EscThenALetterTypedAfterTheWaitIsEscAndTheLetter) {
    KeyDecoder decoder;
    KeyEvents events;
    decode_byte(decoder, 27, milliseconds{0}, events);
    // This silence already delivers the Esc as a key; without it the x would join the Esc and come
    // out as Alt-X.
    decode_silence(decoder, milliseconds{30}, events);
    decode_byte(decoder, 'x', milliseconds{200}, events);
    EXPECT_EQ(shown(events), shown({escape, typed('x')}));
}

TEST(KeyDecoder, TakesTheCursorReportOnlyWhileOneIsRequested) {
    KeyDecoder decoder;
    // Whoever asks the terminal for its cursor position raises this flag, and the decoder lowers
    // it on taking the answer, so one request accepts one report.
    decoder.report_requested = true;
    EXPECT_EQ(shown(decode(decoder, "ab\x1b[12;40Rc")), shown({typed('a'), typed('b'), report(12, 40), typed('c')}));
    EXPECT_FALSE(decoder.report_requested);
    // The same bytes with the flag down again are dropped, not typed.
    EXPECT_EQ(shown(decode(decoder, "\x1b[12;40R")), "");
    // A modified F3 looks the same as a report of row 1.
    EXPECT_EQ(shown(decode(decoder, "\x1b[1;5R")), shown({extended(96)}));
    // Only the flag differs from the check before: identical bytes are now a report of row 1,
    // column 5, instead of Ctrl-F3.
    decoder.report_requested = true;
    EXPECT_EQ(shown(decode(decoder, "\x1b[1;5R")), shown({report(1, 5)}));
}

// The terminal's answers to the questions at start: DECRQM's for a private
// mode, and DECRQSS's for the cursor style only while it is asked for.
TEST(KeyDecoder, TakesTheTerminalsAnswers) {
    KeyDecoder decoder;
    // Mode reports need no request flag. The dollar sign belongs to the report and must not end
    // it, as it does end rxvt's shifted keys. The settings 2, 1 and 0 are passed on unchanged.
    EXPECT_EQ(shown(decode(decoder, "\x1b[?1036;2$ya\x1b[?1036;1$y\x1b[?1;0$y")),
              shown({mode_report(1036, 2), typed('a'), mode_report(1036, 1), mode_report(1, 0)}));
    // The first lacks its setting and the second ends in x instead of y; neither may leak
    // characters.
    EXPECT_EQ(shown(decode(decoder, "\x1b[?1036$y\x1b[?1036;2$x")), "") << "malformed reports are dropped";
    decoder.style_requested = true;
    // The answer runs up to Esc and a backslash. That closing pair belongs to it and must not come
    // out as Alt with backslash, {0,43}; the keys typed around it keep their order.
    EXPECT_EQ(shown(decode(decoder, "b\x1bP1$r2 q\x1b\\c")), shown({typed('b'), style_report(2), typed('c')}));
    EXPECT_FALSE(decoder.style_requested);
    decoder.style_requested = true;
    // With no number before the q the style is reported as -1, which keeps it apart from a style
    // 0.
    EXPECT_EQ(shown(decode(decoder, "\x1bP1$r q\x1b\\")), shown({style_report(-1)}));
    decoder.style_requested = true;
    // A 0 before the dollar sign means the terminal could not answer: no event comes, but the
    // answer is still swallowed, and the d after it is typed.
    EXPECT_EQ(shown(decode(decoder, "\x1bP0$r\x1b\\d")), shown({typed('d')})) << "a style not known";
    decoder.style_requested = true;
    EXPECT_EQ(shown(decode(decoder, "\x1bP1$r4 q\x07")), shown({style_report(4)})) << "ended by BEL";
    // Not asked for, ESC P is Alt-Shift-P and the rest is typed.
    EXPECT_EQ(shown(decode(decoder, "\x1bP1")), shown({extended(25), typed('1')}));
}

// Bytes typed before raw mode went through the cooked modes, which made
// Enter a line feed: among them a line feed is Enter, after them Ctrl-J.
TEST(KeyDecoder, ALineFeedTypedAheadIsEnter) {
    KeyDecoder decoder;
    // Counts bytes, not keys or lines: 1, line feed, 2, line feed use up the four, so the fifth
    // byte, again a line feed, is Ctrl-J with code 10.
    decoder.cooked_bytes_left = 4;
    EXPECT_EQ(shown(decode(decoder, "1\n2\n\n")),
              shown({typed('1'), key(13, 28), typed('2'), key(13, 28), key(10, 28)}));
    EXPECT_EQ(decoder.cooked_bytes_left, 0);
}

TEST(KeyDecoder, ResetDropsTheSequenceUnderWay) {
    KeyDecoder decoder;
    KeyEvents events;
    // Fed by hand because decode would add the silence, which drops the unfinished sequence before
    // reset_decoder could.
    for (const char byte : std::string_view("\x1b[1;5"))
        decode_byte(decoder, static_cast<unsigned char>(byte), milliseconds{0}, events);
    reset_decoder(decoder);
    EXPECT_EQ(decoder_deadline(decoder), std::nullopt);
    // Had anything survived the reset, this D would complete Esc [1;5D and give Ctrl-Left,
    // {0,115}.
    EXPECT_EQ(shown(decode(decoder, "D")), shown({typed('D')}));
}

}  // namespace
}  // namespace zolt::platform
