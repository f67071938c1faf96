#include "console/screen.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/console.hpp"
#include "support/scripted_host.hpp"

namespace zolt::console {
namespace {

using testing::ProgramExit;
using testing::ScriptedHost;

// The model and the display must agree cell for cell and on the cursor.
void expect_mirrored(const Console& console, const testing::ScriptedDisplay& display) {
    for (int row = 1; row <= console.screen.rows; ++row) {
        std::string model;
        for (int column = 1; column <= console.screen.columns; ++column)
            model += static_cast<char>(screen_cell(console.screen, row, column));
        EXPECT_EQ(model, display.row_text(row)) << "row " << row;
    }
    EXPECT_EQ(display.cursor.row, console.screen.row);
    EXPECT_EQ(display.cursor.column, console.screen.column);
}

struct Cursor {
    int row;
    int column;
};

void expect_cursor(const Console& console, Cursor expected) {
    EXPECT_EQ(console.screen.row, expected.row);
    EXPECT_EQ(console.screen.column, expected.column);
}

TEST(ScreenStart, BeginsAtTheCursorFoundAtStart) {
    ScriptedHost scripted(80, 25, platform::Position{10, 5});
    Console console = start_console(scripted.host);
    expect_cursor(console, {10, 5});
    EXPECT_EQ(console.screen.columns, 80);
    EXPECT_EQ(console.screen.rows, 25);
    expect_mirrored(console, scripted.display);
}

TEST(ScreenStart, OnTheLastRowOrUnknownTheWindowScrollsFirst) {
    for (const auto start : {std::optional<platform::Position>{{25, 7}}, std::optional<platform::Position>{}}) {
        ScriptedHost scripted(80, 25, start);
        scripted.display.grid[0] = std::string(80, 'a');
        scripted.display.grid[23] = std::string(80, 'x');
        scripted.display.grid[24] = std::string(80, 'z');
        Console console = start_console(scripted.host);
        expect_cursor(console, {24, 1});
        EXPECT_EQ(scripted.display.trimmed_row(23), std::string(80, 'x'));
        EXPECT_EQ(scripted.display.trimmed_row(24), "");
        EXPECT_EQ(scripted.display.trimmed_row(25), std::string(80, 'z'));  // outside the window
        EXPECT_EQ(scripted.display.cursor.row, 24);
    }
}

TEST(ScreenStart, ConsoleFlagsAreAskedAtStart) {
    ScriptedHost scripted;
    scripted.streams.input_console = false;
    Console console = start_console(scripted.host);
    EXPECT_FALSE(console.flags.input_is_console);
    EXPECT_TRUE(console.flags.output_is_console);
}

TEST(ScreenWrite, FormFeedBlanksTheWholeDisplayLastRowIncluded) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    screen_write(console, "one\rtwo\rthree");
    scripted.display.grid[24] = "function key line";  // what the terminal showed there
    screen_write(console, "\f");
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(scripted.display.trimmed_row(row), "") << row;
    expect_cursor(console, {1, 1});
    expect_mirrored(console, scripted.display);
}

TEST(ScreenWrite, LineEndsOnRow24ScrollRows1To24AndNeverRow25) {
    ScriptedHost scripted;
    scripted.display.grid[24] = std::string(80, 's');
    Console console = start_console(scripted.host);
    for (int line = 1; line <= 30; ++line) screen_write(console, "line " + std::to_string(line) + "\r");
    // 30 line ends from row 1: rows 1..24 hold lines 8..30 and the new row.
    EXPECT_EQ(scripted.display.trimmed_row(1), "line 8");
    EXPECT_EQ(scripted.display.trimmed_row(23), "line 30");
    EXPECT_EQ(scripted.display.trimmed_row(24), "");
    EXPECT_EQ(scripted.display.trimmed_row(25), std::string(80, 's'));
    expect_cursor(console, {24, 1});
    EXPECT_EQ(console.screen.scroll_count, 7u);
}

TEST(ScreenWrite, LineFeedAndCarriageReturnEachStartANewLine) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    screen_write(console, "ab\ncd\r\nef");
    EXPECT_EQ(scripted.display.trimmed_row(1), "ab");
    EXPECT_EQ(scripted.display.trimmed_row(2), "cd");
    EXPECT_EQ(scripted.display.trimmed_row(3), "");
    EXPECT_EQ(scripted.display.trimmed_row(4), "ef");
}

TEST(ScreenWrite, AFullWidthLineThenALineEndAdvancesOneRow) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    screen_write(console, std::string(80, 'w'));
    expect_cursor(console, {1, 81});  // beyond the last column
    screen_write(console, "\r");
    expect_cursor(console, {2, 1});
    screen_write(console, "next");
    EXPECT_EQ(scripted.display.trimmed_row(2), "next");
    expect_mirrored(console, scripted.display);
}

TEST(ScreenWrite, APrintableByteBeyondTheLastColumnWrapsAndScrollsAtTheBottom) {
    ScriptedHost scripted(80, 25, platform::Position{24, 71});
    Console console = start_console(scripted.host);
    screen_write(console, std::string(10, 'a') + "bc");
    EXPECT_EQ(scripted.display.trimmed_row(23), std::string(70, ' ') + std::string(10, 'a'));
    EXPECT_EQ(scripted.display.trimmed_row(24), "bc");
    expect_cursor(console, {24, 3});
    expect_mirrored(console, scripted.display);
}

struct TabCase {
    int start_column;
    int end_column;
};

TEST(ScreenWrite, TabWritesAtLeastOneBlankUpToTheNextTabStop) {
    for (const TabCase tab : {TabCase{1, 9}, TabCase{3, 9}, TabCase{8, 9}, TabCase{9, 17}, TabCase{80, 81}}) {
        ScriptedHost scripted;
        Console console = start_console(scripted.host);
        screen_write(console, std::string(static_cast<std::size_t>(tab.start_column - 1), 'x') + "\t");
        expect_cursor(console, {1, tab.end_column});
        EXPECT_EQ(scripted.display.row_text(1).substr(tab.start_column - 1, tab.end_column - tab.start_column),
                  std::string(static_cast<std::size_t>(tab.end_column - tab.start_column), ' '));
    }
}

TEST(ScreenWrite, ControlCodesMoveTheCursorAndTheRestShowAsSymbols) {
    ScriptedHost scripted(80, 25, platform::Position{5, 5});
    Console console = start_console(scripted.host);
    screen_write(console, "\x1c\x1c");  // right, right
    expect_cursor(console, {5, 7});
    screen_write(console, "\x1d");  // left
    expect_cursor(console, {5, 6});
    screen_write(console, "\x1e\x1e");  // up, up
    expect_cursor(console, {3, 6});
    screen_write(console, "\x1f");  // down
    expect_cursor(console, {4, 6});
    screen_write(console, "\x0b");  // home, nothing cleared
    expect_cursor(console, {1, 1});
    screen_write(console, std::string("\x00\x01\x1b\x7f\xff", 5));
    EXPECT_EQ(scripted.display.row_text(1).substr(0, 5), std::string("\x00\x01\x1b\x7f\xff", 5));
    screen_write(console, "\a");
    EXPECT_EQ(scripted.display.bells, 1);
    EXPECT_EQ(scripted.display.row_text(1)[5], ' ');
    expect_mirrored(console, scripted.display);
}

TEST(ScreenWrite, CursorMovesStayInsideTheWindow) {
    ScriptedHost scripted(80, 25, platform::Position{24, 80});
    Console console = start_console(scripted.host);
    screen_write(console, "\x1f\x1c");  // down and right at the window's bottom right corner
    expect_cursor(console, {24, 80});
    screen_write(console, "\x0b\x1e\x1d");  // up and left at the top left corner
    expect_cursor(console, {1, 1});
    screen_write(console, std::string(80, '-') + "\x1d");  // left from beyond the last column
    expect_cursor(console, {1, 80});
    screen_write(console, "\x1c");  // right from the last column: the next row
    expect_cursor(console, {2, 1});
    screen_write(console, "\x1d");  // left from column 1: the row above
    expect_cursor(console, {1, 80});
}

// Counts the display writes, so that runs of bytes are seen going out whole.
struct CountingDisplay final : platform::Display {
    explicit CountingDisplay(testing::ScriptedDisplay& inner) : inner(inner) {}
    int columns() const override { return inner.columns(); }
    int rows() const override { return inner.rows(); }
    std::optional<platform::Position> start_cursor() override { return inner.start_cursor(); }
    void write_cells(int row, int column, std::string_view bytes) override {
        ++writes;
        inner.write_cells(row, column, bytes);
    }
    void scroll_up(int top, int bottom) override { inner.scroll_up(top, bottom); }
    void clear() override { inner.clear(); }
    void move_cursor(int row, int column) override { inner.move_cursor(row, column); }
    void set_cursor(bool visible, platform::CursorShape shape) override { inner.set_cursor(visible, shape); }
    void bell() override { inner.bell(); }
    void flush() override { inner.flush(); }

    testing::ScriptedDisplay& inner;
    int writes = 0;
};

TEST(ScreenWrite, RunsOfPrintableBytesGoToTheDisplayOncePerRow) {
    ScriptedHost scripted;
    CountingDisplay counting(scripted.display);
    platform::Host host = scripted.host;
    platform::Host counted{counting, host.keyboard, host.streams, host.files, host.printers, host.clock, host.process};
    Console console = start_console(counted);
    screen_write(console, std::string(100, 'r'));  // 80 on row 1, 20 on row 2
    EXPECT_EQ(counting.writes, 2);
    screen_write(console, "ab\rcd");
    EXPECT_EQ(counting.writes, 4);
    expect_mirrored(console, scripted.display);
}

TEST(ConsoleText, GoesToTheDisplayAtAConsole) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    write_console_text(console, "Year(1899-2031)\r? ");
    EXPECT_EQ(scripted.display.trimmed_row(1), "Year(1899-2031)");
    expect_cursor(console, {2, 3});
    EXPECT_EQ(scripted.streams.output, "");
}

// The fit rule: a console text that would run past the last column starts a
// new line first; one that fits, or a line end, does not.
TEST(ConsoleText, ATextThatWouldPassTheLastColumnStartsANewLine) {
    const struct {
        int start_column;
        int rows_down;
    } cases[] = {{1, 0}, {66, 0}, {67, 1}, {81, 1}};
    for (const auto& c : cases) {
        ScriptedHost scripted;
        Console console = start_console(scripted.host);
        screen_move_cursor(console, 3, c.start_column);
        write_console_text(console, "Year(1899-2031)");
        EXPECT_EQ(console.screen.row, 3 + c.rows_down) << c.start_column;
        EXPECT_EQ(scripted.display.trimmed_row(3 + c.rows_down).substr(c.rows_down ? 0 : c.start_column - 1),
                  "Year(1899-2031)")
            << c.start_column;
    }
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    screen_move_cursor(console, 3, 81);
    write_console_line_end(console);
    EXPECT_EQ(console.screen.row, 4) << "a line end right after the last column is one new line";
}

TEST(ConsoleText, GoesToRedirectedStandardOutputWithEachLineEndAsCrLf) {
    ScriptedHost scripted;
    scripted.streams.output_console = false;
    Console console = start_console(scripted.host);
    write_console_text(console, "a\rb\nc\r\n\x01");
    EXPECT_EQ(scripted.streams.output, "a\r\nb\r\nc\r\n\r\n\x01");
    EXPECT_EQ(scripted.display.trimmed_row(1), "");
    expect_cursor(console, {1, 1});
}

TEST(DirectOutput, GoesUnchangedToRedirectedStandardOutput) {
    ScriptedHost scripted;
    scripted.streams.output_console = false;
    Console console = start_console(scripted.host);
    write_direct(console, "\r\nx\ry\n");
    EXPECT_EQ(scripted.streams.output, "\r\nx\ry\n");
}

TEST(DirectOutput, OnTheDisplayCarriageReturnAndLineFeedActApart) {
    ScriptedHost scripted(80, 25, platform::Position{23, 5});
    scripted.display.grid[24] = "kept";
    Console console = start_console(scripted.host);
    write_direct(console, "abc\rX");
    EXPECT_EQ(scripted.display.trimmed_row(23), "X   abc");
    write_direct(console, "\nY");  // down one row, the column kept
    EXPECT_EQ(scripted.display.trimmed_row(24), " Y");
    write_direct(console, "\r\nZ");  // at the window's bottom: scrolls
    EXPECT_EQ(scripted.display.trimmed_row(22), "X   abc");
    EXPECT_EQ(scripted.display.trimmed_row(23), " Y");
    EXPECT_EQ(scripted.display.trimmed_row(24), "Z");
    EXPECT_EQ(scripted.display.trimmed_row(25), "kept");
    write_direct(console, "\f\t");  // no other control codes here
    EXPECT_EQ(scripted.display.trimmed_row(24), "Z\f\t");
    EXPECT_EQ(scripted.display.cursor.column, 4);
}

struct KeyCase {
    platform::Key key;
    std::string text;
};

TEST(KeyTest, AWaitingKeyIsTakenAsItsCharacterOrAsZeroAndTheScanCode) {
    const KeyCase cases[] = {
        {testing::char_key('a'), "a"},
        {testing::keys::enter, "\r"},
        {testing::keys::f1, std::string("\0;", 2)},
        {testing::keys::left, std::string("\0K", 2)},
        {testing::keys::ctrl_break, std::string("\0\0", 2)},
        {platform::Key{0xE0, 0x48}, "\xE0"},
    };
    for (const KeyCase& key : cases) {
        ScriptedHost scripted;
        Console console = start_console(scripted.host);
        scripted.keyboard.type({key.key});
        EXPECT_EQ(poll_key(console), key.text);
        EXPECT_EQ(poll_key(console), "");  // taken out of the buffer
    }
}

TEST(KeyTest, NothingWaitingGivesTheEmptyTextAtOnce) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    EXPECT_EQ(poll_key(console), "");
    scripted.keyboard.type(std::vector<platform::Key>{});
    scripted.keyboard.type("later");
    EXPECT_EQ(poll_key(console), "");  // a key not yet typed is not waited for
}

TEST(KeyTest, ThePauseWaitsForTheNextKeyWithTheDisplayFlushed) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    scripted.keyboard.type(std::vector<platform::Key>{});
    scripted.keyboard.type({testing::keys::down});
    screen_write(console, "More:");
    const int flushes = scripted.display.flushes;
    EXPECT_EQ(pause_for_key(console), std::string("\0P", 2));
    EXPECT_GT(scripted.display.flushes, flushes);
}

TEST(KeyTest, RedirectedInputGivesOneByteEachTimeAndItsEndEndsTheProgram) {
    for (const bool pause : {false, true}) {
        ScriptedHost scripted;
        scripted.streams.input_console = false;
        scripted.streams.input = std::string("x\0", 2);
        Console console = start_console(scripted.host);
        const auto key = [&] { return pause ? pause_for_key(console) : poll_key(console); };
        EXPECT_EQ(key(), "x");
        EXPECT_EQ(key(), std::string(1, '\0'));
        try {
            key();
            FAIL() << "the end of input did not end the program";
        } catch (const ProgramExit& exit) {
            EXPECT_EQ(exit.status, 0);
        }
        EXPECT_EQ(scripted.streams.output, "");
        EXPECT_EQ(scripted.keyboard.discards, 0);  // no key wait
    }
}

}  // namespace
}  // namespace zolt::console
