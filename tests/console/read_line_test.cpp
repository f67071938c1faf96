/*
 * Feeds keys or redirected bytes to read_line and checks the returned line, the screen, the cursor
 * and the number of bells. How keys are queued matters: keys waiting together are taken in groups,
 * while type_one_by_one hands them over singly, so a test picks the form that suits what it
 * checks. Two tables run one scenario over many inputs, one for keyboard editing and one for
 * redirected bytes. A finished line leaves the cursor where Enter was pressed, and the caller
 * moves to the next row. A break returns no line, after which the caller ends the program with
 * end_with_break.
 */
#include "console/read_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/console_output.hpp"
#include "console/errors.hpp"
#include "console/program_end.hpp"
#include "support/scripted_host.hpp"

namespace zolt::console {
namespace {

using platform::Key;
using testing::char_key;
using testing::ProgramExit;
using testing::scan_key;
using testing::ScriptedHost;
namespace keys = testing::keys;

// One key, or a text typed as one key per character.
struct Stroke {
    // Both constructors are implicit on purpose: they let a braced list mix single keys and texts,
    // as in {"abc", keys::home, "x"}.
    Stroke(Key key) : keys{key} {}
    Stroke(const char* text) {
        // The cast keeps characters from 128 up from turning negative where char is signed. The
        // text is copied here, so a temporary string's c_str() may be passed in; a zero character
        // would end it early.
        for (const char* c = text; *c != '\0'; ++c) keys.push_back(char_key(static_cast<std::uint8_t>(*c)));
    }
    std::vector<Key> keys;
};

// Every key typed after the editor has taken the one before.
void type_one_by_one(testing::ScriptedKeyboard& keyboard, const std::vector<Stroke>& strokes) {
    for (const Stroke& stroke : strokes)
        for (const Key key : stroke.keys) keyboard.type({key});
}

// Control codes lie 64 below their upper-case letters: 'R' is 82 and '@' is 64, which gives 18. A
// lower-case letter would give a different code.
Key ctrl(char letter) { return char_key(static_cast<std::uint8_t>(letter - '@')); }

struct EditCase {
    const char* name;
    std::vector<Stroke> strokes;  // Enter follows
    std::string line;
    // Columns count from 1 and the prompt fills two, so a cursor after n characters stands in
    // column 3 + n. A tab typed at position 3 adds 8 - 3 = 5 blanks, and with the x after it the
    // line is 9 long and the cursor in column 12.
    int cursor_column;  // where Enter was pressed; the line starts in column 3
    // Blanks typed at the end show only in line: two presses of Right after ab give a line of four
    // characters, yet the row still reads "? ab".
    std::string row;    // row 1, trailing blanks removed
    // Keys without a meaning ring once each. The case that tries twelve of them expects 12 and
    // then types x to show that insert mode is still on.
    int bells = 0;
};

class KeyTable : public ::testing::TestWithParam<EditCase> {};

// Enter is queued apart from the strokes, so the tables leave it out. Row 2 must stay empty and
// the cursor must stay on row 1, because read_line itself writes no line end.
TEST_P(KeyTable, EditsTheLineAndTheScreen) {
    const EditCase& edit = GetParam();
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    write_console_text(console, "? ");
    type_one_by_one(scripted.keyboard, edit.strokes);
    scripted.keyboard.type({keys::enter});
    EXPECT_EQ(read_line(console), edit.line);
    EXPECT_EQ(scripted.display.cursor.row, 1);
    EXPECT_EQ(scripted.display.cursor.column, edit.cursor_column);
    EXPECT_EQ(scripted.display.trimmed_row(1), edit.row);
    EXPECT_EQ(scripted.display.trimmed_row(2), "");
    EXPECT_EQ(scripted.display.bells, edit.bells);
    EXPECT_FALSE(scripted.display.cursor_visible);
}

// The keys of the line editor: each row is a key sequence, the line, where
// the cursor stood at Enter and what row 1 shows.
const EditCase key_table[] = {
    {"Typing", {"abc"}, "abc", 6, "? abc"},
    {"EnterInsideTheLineReturnsAllOfIt", {"abc", keys::left, keys::left}, "abc", 4, "? abc"},
    {"CtrlMIsEnter", {"ab", Key{13, 50}}, "ab", 5, "? ab"},
    {"LeftAtTheStartDoesNothing", {keys::left, "a"}, "a", 4, "? a"},
    {"CtrlRightBracketIsLeft", {"abc", char_key(29), "x"}, "abx", 6, "? abx"},
    {"OverwriteIsTheStartMode", {"abc", keys::home, "x"}, "xbc", 4, "? xbc"},
    {"InsertMovesTheRestRight", {"abc", keys::home, keys::insert, "x"}, "xabc", 4, "? xabc"},
    {"CtrlRTogglesInsert", {"abc", keys::home, ctrl('R'), "x", ctrl('R'), "y"}, "xybc", 5, "? xybc"},
    {"RightInsideTheLine", {"abc", keys::home, keys::right, "x"}, "axc", 5, "? axc"},
    {"CtrlBackslashIsRight", {"abc", keys::home, char_key(28), "x"}, "axc", 5, "? axc"},
    {"RightAtTheEndTypesABlank", {"ab", keys::right, keys::right}, "ab  ", 7, "? ab"},
    {"AnArrowEndsInsertMode", {"abc", keys::home, keys::insert, keys::right, "x"}, "axc", 5, "? axc"},
    {"CtrlLeftToTheNearestWordStart",
     {"one two  three", keys::ctrl_left, "X"},
     "one two  Xhree",
     13,
     "? one two  Xhree"},
    {"CtrlLeftTwice",
     {"one two  three", keys::ctrl_left, keys::ctrl_left, "X"},
     "one Xwo  three",
     8,
     "? one Xwo  three"},
    {"CtrlLeftInsideAWordGoesToItsStart",
     {"hello", keys::left, keys::left, keys::ctrl_left, "X"},
     "Xello",
     4,
     "? Xello"},
    {"CtrlBOverPunctuation", {"a-b", ctrl('B'), "X"}, "a-X", 6, "? a-X"},
    {"CtrlLeftAtTheStart", {"ab", keys::home, keys::ctrl_left, "X"}, "Xb", 4, "? Xb"},
    {"CtrlRightToTheNextWordStart", {"one two", keys::home, keys::ctrl_right, "X"}, "one Xwo", 8, "? one Xwo"},
    {"CtrlRightPastTheLastWord",
     {"one two", keys::home, keys::ctrl_right, keys::ctrl_right, "X"},
     "one twoX",
     11,
     "? one twoX"},
    {"CtrlFOverPunctuation", {"x-y z", keys::home, ctrl('F'), ctrl('F'), "Q"}, "x-y Q", 8, "? x-y Q"},
    {"CtrlKIsHome", {"abc", ctrl('K'), "x"}, "xbc", 4, "? xbc"},
    {"End", {"abc", keys::home, keys::end, "x"}, "abcx", 7, "? abcx"},
    {"CtrlNIsEnd", {"abc", keys::home, ctrl('N'), "x"}, "abcx", 7, "? abcx"},
    {"CtrlEndDeletesToTheEnd", {"abcdef", keys::left, keys::left, keys::left, keys::ctrl_end}, "abc", 6, "? abc"},
    {"CtrlEAtTheStartDeletesAll", {"abcdef", keys::home, ctrl('E')}, "", 3, "?"},
    {"CtrlEndEndsInsertMode",
     {"abcdef", keys::left, keys::left, keys::insert, keys::ctrl_end, keys::left, "x"},
     "abcx",
     7,
     "? abcx"},
    {"EscDeletesTheLine", {"abc", keys::escape, "x"}, "x", 4, "? x"},
    {"CtrlUDeletesTheLine", {"abc", keys::left, ctrl('U')}, "", 3, "?"},
    {"CtrlJDoesNothingAndEndsInsertMode", {"ab", keys::home, keys::insert, ctrl('J'), "x"}, "xb", 4, "? xb"},
    {"CtrlEnterIsCtrlJ", {"ab", keys::home, keys::insert, Key{10, 28}, "x"}, "xb", 4, "? xb"},
    {"DelTakesTheCharacterAtTheCursor", {"abc", keys::home, keys::del}, "bc", 3, "? bc"},
    {"DelAtTheEndDoesNothing", {"abc", keys::del}, "abc", 6, "? abc"},
    {"DelKeepsInsertMode", {"abc", keys::home, keys::insert, keys::del, "x"}, "xbc", 4, "? xbc"},
    {"Backspace", {"abc", keys::backspace}, "ab", 5, "? ab"},
    {"BackspaceAtTheStartTakesTheCharacterAtTheCursor", {"abc", keys::home, keys::backspace}, "bc", 3, "? bc"},
    {"BackspaceKeepsInsertMode",
     {"abcd", keys::home, keys::right, keys::insert, keys::backspace, "x"},
     "xbcd",
     4,
     "? xbcd"},
    {"CtrlHIsBackspace", {"abc", ctrl('H')}, "ab", 5, "? ab"},
    {"TabAtPosition3TypesFiveBlanks", {"abc", keys::tab, "x"}, "abc     x", 12, "? abc     x"},
    {"TabAtTheStartTypesEight", {keys::tab, "x"}, "        x", 12, "? " + std::string(8, ' ') + "x"},
    {"TabAtPosition8TypesEight", {"abcdefgh", keys::tab, "x"}, "abcdefgh        x", 20, "? abcdefgh        x"},
    {"TabOverwritesInsideTheLine",
     {"abcdefghij", keys::home, ctrl('I')},
     "        ij",
     11,
     "? " + std::string(8, ' ') + "ij"},
    {"TabInsertsInInsertMode",
     {"ab", keys::home, keys::insert, keys::tab, "x"},
     "        xab",
     12,
     "? " + std::string(8, ' ') + "xab"},
    {"FunctionKeysDoNothingAndKeepInsertMode",
     {"ab", keys::home, keys::insert, keys::f1, scan_key(134), "x"},
     "xab",
     4,
     "? xab"},
    {"CtrlTDoesNothingAndKeepsInsertMode", {"ab", keys::home, keys::insert, ctrl('T'), "x"}, "xab", 4, "? xab"},
    {"KeysWithoutAMeaningSoundTheBellAndKeepInsertMode",
     {"ab", keys::home, keys::insert, keys::up, keys::down, keys::ctrl_home, keys::ctrl_page_down, ctrl('G'), ctrl('L'),
      char_key(30), char_key(31), scan_key(73), scan_key(81), scan_key(15), scan_key(45), "x"},
     "xab",
     4,
     "? xab",
     12},
    {"ControlCharactersThatAreTyped",
     {ctrl('A'), ctrl('D'), ctrl('O'), ctrl('P'), ctrl('Q'), ctrl('S'), ctrl('V'), ctrl('W'), ctrl('X'), ctrl('Y'),
      ctrl('Z')},
     "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a",
     14,
     "? \x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a"},
    {"CharactersFrom128Up", {char_key(128), char_key(255), char_key(130)}, "\x80\xff\x82", 6, "? \x80\xff\x82"},
};

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(LineEditor, KeyTable, ::testing::ValuesIn(key_table),
                         [](const ::testing::TestParamInfo<EditCase>& test) { return test.param.name; });

TEST(LineEditor, TheCursorIsAnUnderlineInOverwriteABlockInInsertAndHiddenAfterwards) {
    ScriptedHost scripted;
    // At every wait: the cursor as the display shows it, and whether the
    // display was flushed since the wait before.
    std::string shapes;
    // Has one entry per wait, in step with shapes, so a missing flush can be traced to the key
    // that was being waited for.
    std::vector<bool> flushed;
    int last_flushes = 0;
    // Runs inside read_line each time the editor waits for a key, which makes it possible to see
    // the cursor during editing and not just afterwards. A hidden cursor is noted as a dash, a
    // block as B and an underline as U.
    scripted.keyboard.on_wait = [&] {
        const testing::ScriptedDisplay& display = scripted.display;
        shapes += display.cursor_visible ? display.cursor_shape == platform::CursorShape::Block ? 'B' : 'U' : '-';
        flushed.push_back(display.flushes > last_flushes);
        last_flushes = display.flushes;
    };
    Console console = start_console(scripted.host);
    type_one_by_one(scripted.keyboard, {"a", keys::insert, "b", keys::backspace, keys::insert, "c", keys::insert,
                                        keys::left, keys::enter});
    EXPECT_EQ(read_line(console), "ac");
    // One letter per key, taken before that key is handled. The first Insert switches U to B for
    // the next three waits, the second switches back, and after the third a single B appears
    // because Left ends insert mode, leaving U for Enter.
    EXPECT_EQ(shapes, "UUBBBUUBU");
    EXPECT_EQ(flushed, std::vector<bool>(9, true));  // the display is flushed before every wait
    EXPECT_FALSE(scripted.display.cursor_visible);
}

TEST(LineEditor, TheLineHoldsAtMost255Characters) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    // Fills the line exactly. As one batch it goes in as fifteen groups of 16, which make 240, and
    // a last group of 15.
    scripted.keyboard.type(std::string(255, 'a'));
    type_one_by_one(scripted.keyboard, {"b", keys::right, keys::tab, keys::home, keys::insert, "c"});
    // Insert is switched off first, so x and y replace two characters and the length stays 255.
    // Backspace then makes it 254, z fills the free place and the ! is one too many.
    type_one_by_one(scripted.keyboard, {keys::insert, "xy", keys::end, keys::backspace, "z", "!", keys::enter});
    // A break would give no value here, and value() would then throw and fail the test.
    const Text line = read_line(console).value();
    // b, the blank of Right, the Tab and the inserted c, then ! are refused;
    // overwriting inside the full line is always taken.
    EXPECT_EQ(line, "xy" + std::string(252, 'a') + "z");
    EXPECT_EQ(scripted.display.bells, 5);
}

TEST(LineEditor, WaitingKeysGoInAsGroupsOfSixteenRefusedWholeAtTheLimit) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    // Typed singly, these 240 leave room for 15 more characters, one fewer than a full group.
    type_one_by_one(scripted.keyboard, {std::string(240, 'a').c_str()});
    // Twenty keys waiting at once: a group of 16 that would pass 255 is
    // refused with one bell, and the 4 after it are taken.
    scripted.keyboard.type("ABCDEFGHIJKLMNOPQRST");
    scripted.keyboard.type({keys::enter});
    // The group A to P would make 240 + 16 = 256, so none of it goes in, although 15 of its
    // characters would have fitted. Q to T then bring the line to 244.
    EXPECT_EQ(read_line(console), std::string(240, 'a') + "QRST");
    EXPECT_EQ(scripted.display.bells, 1);
}

TEST(LineEditor, AnEditingKeyClosesTheGroup) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    type_one_by_one(scripted.keyboard, {std::string(250, 'a').c_str()});
    // All nine keys wait together, but Left splits the text into two groups that are checked
    // against the limit separately.
    scripted.keyboard.type({char_key('b'), char_key('c'), keys::left, char_key('d'), char_key('e'), char_key('f'),
                            char_key('g'), char_key('h'), keys::enter});
    // "bc" goes in; "defgh" would overwrite from the c on and make 256.
    EXPECT_EQ(read_line(console), std::string(250, 'a') + "bc");
    EXPECT_EQ(scripted.display.bells, 1);
}

TEST(LineEditor, ALongLineContinuesOnTheNextRowsAndShrinksWithBlanks) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    // 70 + 2 characters put the start of the line in column 73, which leaves eight columns on the
    // first row.
    write_console_text(console, std::string(70, 'p') + "? ");
    const std::string typed = "abcdefghijklmnopqrst";
    // Two rows, made longer by an insertion, then deleted and retyped short.
    type_one_by_one(scripted.keyboard, {typed.c_str(), keys::home, keys::insert, "XY", keys::escape, "z", keys::enter});
    EXPECT_EQ(read_line(console), "z");
    EXPECT_EQ(scripted.display.trimmed_row(1), std::string(70, 'p') + "? z");
    EXPECT_EQ(scripted.display.trimmed_row(2), "");
    EXPECT_EQ(scripted.display.cursor.row, 1);
    EXPECT_EQ(scripted.display.cursor.column, 74);
}

TEST(LineEditor, AWrappedLineIsDrawnAcrossRowsAndEnterReturnsToTheCursor) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    write_console_text(console, std::string(70, 'p') + "? ");
    type_one_by_one(scripted.keyboard,
                    {"abcdefghijklmnopqrst", keys::home, keys::insert, "XY", keys::right, keys::enter});
    EXPECT_EQ(read_line(console), "XYabcdefghijklmnopqrst");
    EXPECT_EQ(scripted.display.trimmed_row(1), std::string(70, 'p') + "? XYabcdef");
    EXPECT_EQ(scripted.display.trimmed_row(2), "ghijklmnopqrst");
    EXPECT_EQ(scripted.display.cursor.row, 1);
    // XY and Right put the cursor three characters into the line, in column 73 + 3 = 76. Drawing
    // the tail on row 2 must not leave it there.
    EXPECT_EQ(scripted.display.cursor.column, 76);
}

TEST(LineEditor, ALineThatFillsItsRowLeavesTheCursorBeyondTheLastColumn) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    write_console_text(console, "? ");
    // The two prompt characters and 78 more fill all 80 columns.
    type_one_by_one(scripted.keyboard, {std::string(78, 'f').c_str(), keys::enter});
    EXPECT_EQ(read_line(console), std::string(78, 'f'));
    EXPECT_EQ(console.screen.row, 1);
    // Column 81 means the row is full but the move to the next one is still pending. Moving at
    // once would make the line end below skip a row.
    EXPECT_EQ(console.screen.column, 81);
    write_console_line_end(console);  // one new row, not two
    EXPECT_EQ(console.screen.row, 2);
}

TEST(LineEditor, ALineAtTheWindowsBottomScrollsItAndIsFollowedThere) {
    // The cursor starts on row 24, the last row of the window. Row 25 lies outside it, and its
    // text must survive the scrolling; grid counts from 0, so grid[24] is that row.
    ScriptedHost scripted(80, 25, platform::Position{24, 1});
    scripted.display.grid[24] = "last row";
    Console console = start_console(scripted.host);
    write_console_text(console, "? ");
    const std::string typed(100, 't');
    // From column 3, 78 characters fit on row 24 and 22 wrap, so the window scrolls once and the
    // line now starts on row 23. Home and the later moves must use the shifted start, not row 24.
    type_one_by_one(scripted.keyboard, {typed.c_str(), keys::home, "X", keys::end, keys::backspace, keys::ctrl_left,
                                        keys::right, keys::enter});
    EXPECT_EQ(read_line(console), "X" + std::string(98, 't'));
    // After the X and the Backspace the line has 99 characters: X and 77 t fill row 23 behind the
    // prompt, and 98 - 77 = 21 are left for row 24.
    EXPECT_EQ(scripted.display.trimmed_row(23), "? X" + std::string(77, 't'));
    EXPECT_EQ(scripted.display.trimmed_row(24), std::string(21, 't'));
    EXPECT_EQ(scripted.display.trimmed_row(25), "last row");
    EXPECT_EQ(scripted.display.cursor.row, 23);
    // Ctrl-Left goes back to the X, the start of the only word, and Right moves one past it, to
    // column 4.
    EXPECT_EQ(scripted.display.cursor.column, 4);
    EXPECT_EQ(console.screen.scroll_count, 1u);
}

TEST(LineEditor, ALineTallerThanTheWindowKeepsEditingWhatIsLeftOnScreen) {
    ScriptedHost scripted(10, 4, platform::Position{1, 1});
    Console console = start_console(scripted.host);
    write_console_text(console, "? ");
    const std::string typed = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";  // 40: 42 cells, 3 window rows
    // At 10 columns, 42 cells need five rows, so the first two have scrolled off the three-row
    // window. Home and X therefore work on a start that is no longer visible, while End, Left and
    // Y work on the part still shown.
    type_one_by_one(scripted.keyboard, {typed.c_str(), keys::home, "X", keys::end, keys::left, "Y", keys::home,
                                        keys::escape, "Z", keys::enter});
    EXPECT_EQ(read_line(console), "Z");
    // Esc clears what was left of the old line. The Z is in the returned line but on no row, since
    // its place is above the window.
    for (int row = 1; row <= 3; ++row) EXPECT_EQ(scripted.display.trimmed_row(row), "") << row;
    EXPECT_EQ(console.screen.row, 1);
}

struct RedirectedCase {
    const char* name;
    std::string input;
    std::vector<std::string> lines;  // then the input has ended
    int bells = 0;
};

class RedirectedInput : public ::testing::TestWithParam<RedirectedCase> {};

// Reads the expected lines one after another, then reads once more to check that the end of the
// input raises an error instead of giving an empty line. The keyboard must stay untouched, hence
// no discards.
TEST_P(RedirectedInput, TakesOneByteAtATimeWithTheKeyMeaningsBelow32) {
    const RedirectedCase& input = GetParam();
    ScriptedHost scripted;
    scripted.streams.input_console = false;
    scripted.streams.input = input.input;
    Console console = start_console(scripted.host);
    for (const std::string& line : input.lines) {
        EXPECT_EQ(read_line(console), line);
        // read_line leaves the cursor on the row of the line it read, so the row change between
        // two reads is made here.
        write_console_line_end(console);
    }
    try {
        read_line(console);
        ADD_FAILURE() << "no line may end without its line end";
    } catch (const RunError& raised) {
        EXPECT_EQ(raised.code, error::input_past_end);
    }
    EXPECT_EQ(scripted.display.bells, input.bells);
    EXPECT_EQ(scripted.keyboard.discards, 0);
    EXPECT_EQ(scripted.streams.output, "");
}

// The literal with \x1d is split because a hex escape would otherwise take in the 3 that follows.
// The case with a zero byte passes its length, 3, since a plain literal would end at that byte. At
// the limit, 250 + 5 characters just fit, while A to P after 240 would make 256 and are refused
// together with one bell.
const RedirectedCase redirected_cases[] = {
    {"Byte8DeletesLeft", "abc\bd\r", {"abd"}},
    {"Byte27DeletesTheLine", "abc\x1bxy\r", {"xy"}},
    {"Byte9IsTab", "ab\tc\r", {"ab      c"}},
    {"Byte2IsWordLeft", "one two\x02X\r", {"one Xwo"}},
    {"Byte29IsLeft",
     "12\x1d"
     "3\r",
     {"13"}},
    {"Byte7SoundsTheBell", "\aa\r", {"a"}, 1},
    {"Byte0IsTyped", std::string("\0a\r", 3), {std::string("\0a", 2)}},
    {"BytesFrom32UpAreTyped", "\x80 \xff\r", {"\x80 \xff"}},
    {"GroupsOfSixteenAtTheLimit", std::string(250, 'a') + "bcdef\r", {std::string(250, 'a') + "bcdef"}},
    {"AGroupPastTheLimitIsRefusedWhole",
     std::string(240, 'a') + "ABCDEFGHIJKLMNOPQRST\r",
     {std::string(240, 'a') + "QRST"},
     1},
};

INSTANTIATE_TEST_SUITE_P(LineEditor, RedirectedInput, ::testing::ValuesIn(redirected_cases),
                         [](const ::testing::TestParamInfo<RedirectedCase>& test) { return test.param.name; });

TEST(LineEditor, RedirectedInputIsEchoedOnTheDisplay) {
    ScriptedHost scripted;
    scripted.streams.input_console = false;
    // Byte 8 removes the x, and byte 10 ends a redirected line, unlike Ctrl-J at the keyboard,
    // which does nothing.
    scripted.streams.input = "20x\b24\n";
    Console console = start_console(scripted.host);
    write_console_text(console, "? ");
    EXPECT_EQ(read_line(console), "2024");
    EXPECT_EQ(scripted.display.trimmed_row(1), "? 2024");
    EXPECT_EQ(scripted.display.cursor.column, 7);
}

TEST(LineEditor, WithOutputRedirectedTheLineGoesThereWholeWhenItEnds) {
    ScriptedHost scripted;
    scripted.streams.output_console = false;
    Console console = start_console(scripted.host);
    write_console_text(console, "? ");
    type_one_by_one(scripted.keyboard, {"20x", keys::backspace, "24", keys::home, keys::enter});
    EXPECT_EQ(read_line(console), "2024");
    // Standard output gets the finished line once, without the x that was deleted, and whole
    // although Home was pressed before Enter.
    EXPECT_EQ(scripted.streams.output, "? 2024");
    EXPECT_EQ(scripted.display.trimmed_row(1), "2024");  // the editing is still shown
}

struct BreakCase {
    const char* name;
    bool input_console;
    bool output_console;
    Key break_key;
    std::string display_row;  // row 1
    std::string standard_output;
    // True where input and output are both at the console, the two cases that ask for a key before
    // leaving.
    bool key_wait;
};

class Break : public ::testing::TestWithParam<BreakCase> {};

TEST_P(Break, WritesTheRestOfTheLineThenBreakAndEndsWithStatus0) {
    const BreakCase& kind = GetParam();
    ScriptedHost scripted;
    scripted.streams.input_console = kind.input_console;
    scripted.streams.output_console = kind.output_console;
    if (kind.input_console) {
        // The two Left keys put the cursor back at the start of the line, so "*Break*" would
        // overwrite the 20 unless the rest of the line is passed first.
        type_one_by_one(scripted.keyboard, {"20", keys::left, keys::left, kind.break_key});
    } else {
        // The same strokes as bytes: 29 is Left and 3 is the break, so break_key is not used for
        // redirected input.
        scripted.streams.input = "20\x1d\x1d\x03";
    }
    // The k is queued only where a wait is expected. The check that no keys are left then shows
    // that the wait took it.
    if (kind.key_wait) scripted.keyboard.type({char_key('k')});
    Console console = start_console(scripted.host);
    write_console_text(console, "? ");
    // An empty result is how a break is told apart from an empty line, which comes back as a text
    // of length 0.
    EXPECT_EQ(read_line(console), std::nullopt) << "the break did not break the line off";
    // The program flow ends the program for the break.
    try {
        end_with_break(console);
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, 0);
    }
    EXPECT_EQ(scripted.display.trimmed_row(1), kind.display_row);
    EXPECT_EQ(scripted.display.trimmed_row(2), kind.key_wait ? "Hit any key to return to system" : "");
    EXPECT_EQ(scripted.streams.output, kind.standard_output);
    EXPECT_EQ(scripted.process.sleeps, kind.key_wait ? 1 : 0);
    EXPECT_FALSE(scripted.keyboard.keys_left());
    EXPECT_FALSE(scripted.display.cursor_visible);
}

// With output redirected, the prompt and "*Break*" go to standard output, but the 20 stays on the
// display: a line is written there when it ends, and this one never does.
const BreakCase break_cases[] = {
    {"CtrlCAtTheConsole", true, true, keys::ctrl_c, "? 20*Break*", "", true},
    {"CtrlBreakAtTheConsole", true, true, keys::ctrl_break, "? 20*Break*", "", true},
    {"OutputRedirected", true, false, keys::ctrl_c, "20", "? *Break*", false},
    {"InputRedirected", false, true, keys::ctrl_c, "? 20*Break*", "", false},
    {"BothRedirected", false, false, keys::ctrl_c, "20", "? *Break*", false},
};

INSTANTIATE_TEST_SUITE_P(LineEditor, Break, ::testing::ValuesIn(break_cases),
                         [](const ::testing::TestParamInfo<BreakCase>& test) { return test.param.name; });

// Ctrl-C as the terminal's signal, while standard input is redirected and
// the terminal's signal keys work, breaks the line off as the key does: the
// rest of the line is drawn, "*Break*" comes after it, and the input after
// the break is never read.
TEST(LineEditor, CtrlCAsTheTerminalsSignalBreaksTheLineOffAsTheKeyDoes) {
    ScriptedHost scripted;
    scripted.streams.input_console = false;
    // Split so that the 2 is not read as part of the hex escape before it. The first literal holds
    // bytes 0 to 3, so the break at index 4 comes in place of the second 2.
    scripted.streams.input =
        "20\x1d\x1d"
        "24\r";
    scripted.streams.instead_of_byte[4] = platform::InputByte::Kind::Break;
    Console console = start_console(scripted.host);
    write_console_text(console, "? ");
    EXPECT_EQ(read_line(console), std::nullopt);
    EXPECT_EQ(console.screen.column, 5) << "the cursor right after the text typed so far";
    EXPECT_THROW(end_with_break(console), ProgramExit);
    EXPECT_EQ(scripted.display.trimmed_row(1), "? 20*Break*");
    // Still 4: the signal used up no byte, and 24 was left unread.
    EXPECT_EQ(scripted.streams.input_position, 4u);
    EXPECT_EQ(scripted.display.trimmed_row(2), "") << "no key wait";
}

TEST(LineEditor, TheBreakDiscardsKeysAlreadyWaiting) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    // The break arrives with x and y already waiting behind it. They must be dropped, or x would
    // answer the key wait before the user has seen the message.
    scripted.keyboard.type({char_key('1'), char_key('9'), keys::ctrl_c, char_key('x'), char_key('y')});
    scripted.keyboard.type({char_key('k')});
    EXPECT_EQ(read_line(console), std::nullopt);
    EXPECT_THROW(end_with_break(console), ProgramExit);
    EXPECT_EQ(scripted.display.trimmed_row(1), "19*Break*");
    EXPECT_EQ(scripted.display.trimmed_row(2), "Hit any key to return to system");
    // The key wait took k, not x: nothing is left.
    EXPECT_FALSE(scripted.keyboard.keys_left());
}

}  // namespace
}  // namespace zolt::console
