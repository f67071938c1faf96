/*
 * Drives the console's screen model through start_console and screen_write, and checks it against
 * a scripted display that records what a terminal would show. A ScriptedHost supplies the display
 * and the starting cursor, and start_console builds the Console on it. Text then goes through
 * screen_write, which has to update the model's cells and cursor and the display together. The
 * expected values describe a window of rows 1 to 24 that scrolls, above a row 25 that scrolling
 * leaves alone. Rows and columns count from 1, while the display's grid is indexed from 0, so
 * grid[24] is row 25.
 */
#include "console/screen.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/console.hpp"
#include "support/screen_cursor.hpp"
#include "support/scripted_host.hpp"

namespace zolt::console {
namespace {

using testing::expect_cursor;
using testing::ScriptedHost;

// The model and the display must agree cell for cell and on the cursor.
void expect_mirrored(const Console& console, const testing::ScriptedDisplay& display) {
    // The loop takes in row 25 as well, so a stray write below the scrolling window shows up as a
    // mismatch. Rows are compared at full width, with trailing blanks.
    for (int row = 1; row <= console.screen.rows; ++row) {
        std::string model;
        for (int column = 1; column <= console.screen.columns; ++column)
            model += static_cast<char>(screen_cell(console.screen, row, column));
        EXPECT_EQ(model, display.row_text(row)) << "row " << row;
    }
    EXPECT_EQ(display.cursor.row, console.screen.row);
    EXPECT_EQ(display.cursor.column, console.screen.column);
}

// Row 10 lies inside the window, so the start keeps the cursor where it was found and has no need
// to scroll.
TEST(ScreenStart, BeginsAtTheCursorFoundAtStart) {
    ScriptedHost scripted(80, 25, platform::Position{10, 5});
    Console console = start_console(scripted.host);
    expect_cursor(console, {10, 5});
    EXPECT_EQ(console.screen.columns, 80);
    EXPECT_EQ(console.screen.rows, 25);
    expect_mirrored(console, scripted.display);
}

// Both starts must end alike: the window moves up one row and the cursor goes to column 1 of the
// emptied row 24. The x row placed in grid[23], row 24, is therefore expected on row 23, and the
// top row of a's is pushed out.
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

TEST(ScreenWrite, FormFeedBlanksTheWholeDisplayLastRowIncluded) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    screen_write(console.screen, "one\rtwo\rthree");
    // Set directly on the display, so the model knows nothing of this text. A clear that only
    // blanked cells the model had written would leave it standing.
    scripted.display.grid[24] = "function key line";  // what the terminal showed there
    screen_write(console.screen, "\f");
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(scripted.display.trimmed_row(row), "") << row;
    expect_cursor(console, {1, 1});
    expect_mirrored(console, scripted.display);
}

TEST(ScreenWrite, LineEndsOnRow24ScrollRows1To24AndNeverRow25) {
    ScriptedHost scripted;
    scripted.display.grid[24] = std::string(80, 's');
    Console console = start_console(scripted.host);
    for (int line = 1; line <= 30; ++line) screen_write(console.screen, "line " + std::to_string(line) + "\r");
    // 30 line ends from row 1: rows 1..24 hold lines 8..30 and the new row.
    EXPECT_EQ(scripted.display.trimmed_row(1), "line 8");
    EXPECT_EQ(scripted.display.trimmed_row(23), "line 30");
    EXPECT_EQ(scripted.display.trimmed_row(24), "");
    EXPECT_EQ(scripted.display.trimmed_row(25), std::string(80, 's'));
    expect_cursor(console, {24, 1});
    EXPECT_EQ(console.screen.scroll_count, 7u);
}

// The pair \r\n is not folded into one line end: \r leaves row 2 for row 3, and \n leaves row 3
// blank for row 4, where ef lands.
TEST(ScreenWrite, LineFeedAndCarriageReturnEachStartANewLine) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    screen_write(console.screen, "ab\ncd\r\nef");
    EXPECT_EQ(scripted.display.trimmed_row(1), "ab");
    EXPECT_EQ(scripted.display.trimmed_row(2), "cd");
    EXPECT_EQ(scripted.display.trimmed_row(3), "");
    EXPECT_EQ(scripted.display.trimmed_row(4), "ef");
}

// Filling the last column does not wrap at once. The cursor waits at column 81, and the following
// line end uses up that pending wrap, so the next text lands on row 2 and not on row 3.
TEST(ScreenWrite, AFullWidthLineThenALineEndAdvancesOneRow) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    screen_write(console.screen, std::string(80, 'w'));
    expect_cursor(console, {1, 81});  // beyond the last column
    screen_write(console.screen, "\r");
    expect_cursor(console, {2, 1});
    screen_write(console.screen, "next");
    EXPECT_EQ(scripted.display.trimmed_row(2), "next");
    expect_mirrored(console, scripted.display);
}

TEST(ScreenWrite, APrintableByteBeyondTheLastColumnWrapsAndScrollsAtTheBottom) {
    ScriptedHost scripted(80, 25, platform::Position{24, 71});
    Console console = start_console(scripted.host);
    // The ten a's fill columns 71 to 80 of row 24. The b then needs a new row, which scrolls the
    // a's up to row 23 and starts row 24 with bc, leaving the cursor at column 3.
    screen_write(console.screen, std::string(10, 'a') + "bc");
    EXPECT_EQ(scripted.display.trimmed_row(23), std::string(70, ' ') + std::string(10, 'a'));
    EXPECT_EQ(scripted.display.trimmed_row(24), "bc");
    expect_cursor(console, {24, 3});
    expect_mirrored(console, scripted.display);
}

// end_column is where the cursor stands after the tab, so end_column - start_column is the number
// of blanks written.
struct TabCase {
    int start_column;
    int end_column;
};

TEST(ScreenWrite, TabWritesAtLeastOneBlankUpToTheNextTabStop) {
    // Stops lie 8 columns apart at 1, 9, 17 and so on. From column 8 one blank reaches the stop at
    // 9, while from column 9, already a stop, the tab writes eight blanks to reach 17. From column
    // 80 it writes one blank and leaves the cursor at 81, without wrapping.
    for (const TabCase tab : {TabCase{1, 9}, TabCase{3, 9}, TabCase{8, 9}, TabCase{9, 17}, TabCase{80, 81}}) {
        ScriptedHost scripted;
        Console console = start_console(scripted.host);
        // start_column - 1 filler characters bring the cursor to start_column. The filler is x, so
        // that the blanks checked below can only lie where the tab went.
        screen_write(console.screen, std::string(static_cast<std::size_t>(tab.start_column - 1), 'x') + "\t");
        expect_cursor(console, {1, tab.end_column});
        EXPECT_EQ(scripted.display.row_text(1).substr(static_cast<std::size_t>(tab.start_column - 1),
                                                      static_cast<std::size_t>(tab.end_column - tab.start_column)),
                  std::string(static_cast<std::size_t>(tab.end_column - tab.start_column), ' '));
    }
}

TEST(ScreenWrite, ControlCodesMoveTheCursorAndTheRestShowAsSymbols) {
    ScriptedHost scripted(80, 25, platform::Position{5, 5});
    Console console = start_console(scripted.host);
    screen_write(console.screen, "\x1c\x1c");  // right, right
    expect_cursor(console, {5, 7});
    screen_write(console.screen, "\x1d");  // left
    expect_cursor(console, {5, 6});
    screen_write(console.screen, "\x1e\x1e");  // up, up
    expect_cursor(console, {3, 6});
    screen_write(console.screen, "\x1f");  // down
    expect_cursor(console, {4, 6});
    screen_write(console.screen, "\x0b");  // home, nothing cleared
    expect_cursor(console, {1, 1});
    // The explicit length 5 keeps the leading zero byte, which would otherwise end the string. The
    // escape byte 0x1b has to land in a cell like the others and not begin a terminal sequence.
    screen_write(console.screen, std::string("\x00\x01\x1b\x7f\xff", 5));
    EXPECT_EQ(scripted.display.row_text(1).substr(0, 5), std::string("\x00\x01\x1b\x7f\xff", 5));
    // The five symbols left the cursor at column 6. The bell must not fill that cell, which is
    // index 5 of the row text.
    screen_write(console.screen, "\a");
    EXPECT_EQ(scripted.display.bells, 1);
    EXPECT_EQ(scripted.display.row_text(1)[5], ' ');
    expect_mirrored(console, scripted.display);
}

// Moves left and right run on across row ends, but stop at the window's two outer corners. Down
// stops at row 24 although the display has 25 rows, and neither down nor right scrolls there.
TEST(ScreenWrite, CursorMovesStayInsideTheWindow) {
    ScriptedHost scripted(80, 25, platform::Position{24, 80});
    Console console = start_console(scripted.host);
    screen_write(console.screen, "\x1f\x1c");  // down and right at the window's bottom right corner
    expect_cursor(console, {24, 80});
    screen_write(console.screen, "\x0b\x1e\x1d");  // up and left at the top left corner
    expect_cursor(console, {1, 1});
    screen_write(console.screen, std::string(80, '-') + "\x1d");  // left from beyond the last column
    expect_cursor(console, {1, 80});
    screen_write(console.screen, "\x1c");  // right from the last column: the next row
    expect_cursor(console, {2, 1});
    screen_write(console.screen, "\x1d");  // left from column 1: the row above
    expect_cursor(console, {1, 80});
}

// cell_writes counts calls to the display, not characters, so the test fails if bytes are sent one
// at a time. The second write continues on row 2 with ab and puts cd on row 3: two more calls,
// with none for the line end itself.
TEST(ScreenWrite, RunsOfPrintableBytesGoToTheDisplayOncePerRow) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    screen_write(console.screen, std::string(100, 'r'));  // 80 on row 1, 20 on row 2
    EXPECT_EQ(scripted.display.cell_writes, 2);
    screen_write(console.screen, "ab\rcd");
    EXPECT_EQ(scripted.display.cell_writes, 4);
    expect_mirrored(console, scripted.display);
}

}  // namespace
}  // namespace zolt::console
