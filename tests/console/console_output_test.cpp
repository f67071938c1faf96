/*
 * Checks where console text and direct output land and how each treats line ends. Console text
 * goes to the display when output is the console, and otherwise to standard output with its line
 * ends rewritten. Direct output reaches a redirected stream byte for byte, while on the display a
 * carriage return and a line feed each move the cursor in their own way.
 */
#include "console/console_output.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/console.hpp"
#include "console/screen.hpp"
#include "support/screen_cursor.hpp"
#include "support/scripted_host.hpp"

namespace zolt::console {
namespace {

using testing::expect_cursor;
using testing::ScriptedHost;

TEST(ConsoleText, GoesToTheDisplayAtAConsole) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    write_console_text(console, "Year(1899-2031)\r? ");
    EXPECT_EQ(scripted.display.trimmed_row(1), "Year(1899-2031)");
    // The carriage return alone is a whole line end here, and "? " then fills columns 1 and 2 of
    // row 2.
    expect_cursor(console, {2, 3});
    EXPECT_EQ(scripted.streams.output, "");
}

// The fit rule: a console text that would run past the last column starts a
// new line first; one that fits, or a line end, does not.
TEST(ConsoleText, ATextThatWouldPassTheLastColumnStartsANewLine) {
    // The text is 15 characters long: from column 66 it ends exactly in column 80 and stays, from
    // 67 it would need column 81 and moves down. Column 81 is the cursor's place just after a full
    // row.
    const struct {
        int start_column;
        int rows_down;
    } cases[] = {{1, 0}, {66, 0}, {67, 1}, {81, 1}};
    for (const auto& c : cases) {
        ScriptedHost scripted;
        Console console = start_console(scripted.host);
        screen_move_cursor(console.screen, 3, c.start_column);
        write_console_text(console, "Year(1899-2031)");
        EXPECT_EQ(console.screen.row, 3 + c.rows_down) << c.start_column;
        // On the same row the text follows start_column - 1 blanks, which are skipped; on a new
        // row it starts at the first column.
        EXPECT_EQ(scripted.display.trimmed_row(3 + c.rows_down)
                      .substr(c.rows_down ? 0 : static_cast<std::size_t>(c.start_column - 1)),
                  "Year(1899-2031)")
            << c.start_column;
    }
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    screen_move_cursor(console.screen, 3, 81);
    write_console_line_end(console);
    EXPECT_EQ(console.screen.row, 4) << "a line end right after the last column is one new line";
}

TEST(ConsoleText, GoesToRedirectedStandardOutputWithEachLineEndAsCrLf) {
    ScriptedHost scripted;
    scripted.streams.output_console = false;
    Console console = start_console(scripted.host);
    // A lone CR and a lone LF each become CR LF, and the pair after "c" counts as two line ends,
    // giving CR LF twice. The 0x01 byte passes through as it is.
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
    // The window ends at row 24 of 25, so row 25, which is grid[24], must survive the scroll. From
    // column 5, "abc" fills columns 5 to 7, and the carriage return puts "X" in column 1.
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

}  // namespace
}  // namespace zolt::console
