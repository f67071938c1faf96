// Small and odd terminals under tmux: 40 x 12, 80 x 25 and 132 x 50, and
// the smallest sizes the program takes as they are, 10 x 3 and 80 x 2 (a text
// window of a single row, which no terminal scroll region can hold). The
// program takes the terminal's size as the display's: the text window is
// every row but the last, a character beyond the last column starts a new
// row, a line end on the window's bottom row scrolls the window, and the
// channel's fit rule breaks before a cell that would pass the width. Each
// month's page at its "More:" pause must look exactly as these rules give
// it, the last row never written; the year ends with status 0, an empty
// display and the terminal as it was.

#include <gtest/gtest.h>

#include <iostream>

#include "support/expected_calendar.hpp"
#include "support/pty_session.hpp"
#include "support/tmux_session.hpp"

namespace zolt::testing {
namespace {

// The screen rules, from a cleared display, for the writes of one page.
struct ScreenModel {
    int columns;
    int rows;
    std::vector<std::string> cells;
    int row = 1;
    int column = 1;

    ScreenModel(int width, int height)
        : columns(width), rows(height), cells(static_cast<std::size_t>(height), blank_row()) {}

    std::string blank_row() const { return std::string(static_cast<std::size_t>(columns), ' '); }

    void new_line() {
        column = 1;
        if (row < rows - 1) {
            ++row;
            return;
        }
        // The window's bottom row, or the last row below it: the window
        // scrolls and the cursor is on its bottom row.
        cells.erase(cells.begin());
        cells.insert(cells.begin() + (rows - 2), blank_row());
        row = rows - 1;
    }
    void put(char c) {
        if (c == '\r') return new_line();
        if (column > columns) new_line();
        cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] = c;
        ++column;
    }
    // The channel's fit rule, then the text.
    void write_text(const std::string& text) {
        const int at = column - 1;
        if (at != 0 && at + static_cast<int>(text.size()) > columns) new_line();
        for (char c : text) put(c);
    }
    void write_line(const std::string& text) {
        write_text(text);
        put('\r');
    }
};

bool is_cell_line(const std::string& line) { return line.size() == 71 && line.front() == ':'; }

// The display at the pause after `month`: the page written as the program
// writes it (the cells of a cell line one by one, "More:" without a line
// end), from the top of a cleared display.
ScreenModel page_at_pause(int columns, int rows, int year, int month) {
    ScreenModel model(columns, rows);
    for (const std::string& line : page_lines(year, month, Medium::Display)) {
        if (line == "More:") {
            model.write_text(line);
        } else if (is_cell_line(line)) {
            for (std::size_t cell = 0; cell < 7; ++cell) model.write_text(line.substr(cell * 10, 10));
            model.write_line(":");
        } else {
            model.write_line(line);
        }
    }
    return model;
}

// Today's cell carries "(*)" on the display; it is blanked on both sides,
// so that the comparison holds on any day.
std::string without_marker(std::string row) {
    for (std::size_t at; (at = row.find("(*)")) != std::string::npos;) row.replace(at, 3, "   ");
    return trimmed(row);
}

std::vector<std::string> expected_rows(const ScreenModel& model) {
    std::vector<std::string> rows;
    for (const auto& row : model.cells) rows.push_back(trimmed(row));
    return rows;
}

int markers(const Screen& screen) {
    int count = 0;
    for (const auto& row : screen.rows)
        for (std::size_t at = row.find("(*)"); at != std::string::npos; at = row.find("(*)", at + 1)) ++count;
    return count;
}

bool shows(const Screen& screen, const ScreenModel& model) {
    if (screen.cursor_row != model.row || screen.cursor_column != model.column) return false;
    const auto rows = expected_rows(model);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (without_marker(screen.rows[i]) != rows[i]) return false;
    return true;
}

std::string model_text(const ScreenModel& model) {
    Screen screen{expected_rows(model), model.row, model.column, true};
    return screen.text();
}

struct Size {
    int columns;
    int rows;
};

class OddTerminal : public ::testing::TestWithParam<Size> {};

TEST_P(OddTerminal, PagesFollowTheWindowRulesAndTheTerminalIsRestored) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    const Size size = GetParam();
    PaneRun run;
    run.columns = size.columns;
    run.rows = size.rows;
    TmuxSession terminal(run);
    // Typed ahead: on the smallest terminals the dialogue scrolls out of
    // sight; its prompts are not what is tested here.
    ASSERT_TRUE(terminal.wait_until_reading_keys());
    terminal.type("2024\r");
    terminal.type("d\r");

    for (int month = 1; month <= 12; ++month) {
        const ScreenModel expected = page_at_pause(size.columns, size.rows, 2024, month);
        auto paused = terminal.wait_for([&](const Screen& s) { return shows(s, expected); });
        ASSERT_TRUE(paused.ok) << "month " << month << " shows\n"
                               << paused.screen.text() << "instead of\n"
                               << model_text(expected);
        EXPECT_EQ(paused.screen.row(size.rows), "") << "the last row was written";
        EXPECT_LE(markers(paused.screen), 1);
        terminal.type(month % 2 == 0 ? " " : "x");
    }
    const auto ending = terminal.wait_for_end();
    ASSERT_TRUE(ending) << terminal.screen().text();
    EXPECT_EQ(ending->status, 0);
    EXPECT_EQ(terminal.unrestored(*ending), "");
    const Screen last = terminal.screen();
    EXPECT_EQ(last.rows, std::vector<std::string>(static_cast<std::size_t>(size.rows))) << last.text();
    EXPECT_EQ(last.cursor_row, 1);
    EXPECT_EQ(last.cursor_column, 1);
    std::cout << "faults: " << size.columns << " x " << size.rows << " terminal: 12 pages as the window rules give"
              << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Sizes, OddTerminal,
                         ::testing::Values(Size{40, 12}, Size{80, 25}, Size{132, 50}, Size{10, 3}, Size{80, 2}),
                         [](const ::testing::TestParamInfo<Size>& param_info) {
                             return std::to_string(param_info.param.columns) + "x" +
                                    std::to_string(param_info.param.rows);
                         });

// Absurd sizes (as `stty rows 65535 cols 65535` sets them), or none at all:
// the display is 80 x 25, so the screen model stays small. The window's
// scroll region is rows 1 to 24, and the year runs to its end on a
// pseudo-terminal of that absurd size.
TEST(AbsurdTerminal, IsTakenAs80By25) {
    for (const Size size : {Size{65535, 65535}, Size{65535, 25}, Size{80, 65535}, Size{0, 0}}) {
        SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
        PtySession session(ZOLT_EXECUTABLE, false, size.columns, size.rows);
        ASSERT_TRUE(session.wait_for_text("Year(1899-2031)? "));
        session.type("2024\r");
        session.type("d\r");
        for (int month = 1; month <= 12; ++month) {
            ASSERT_TRUE(session.wait_for_text("More:")) << "month " << month;
            session.type(" ");
        }
        std::optional<ChildEnd> end;
        for (int tries = 0; tries < 500 && !(end = session.wait_for_end(std::chrono::milliseconds(0))); ++tries)
            session.terminal().read(4096, std::chrono::milliseconds(20));
        ASSERT_TRUE(end) << "the year did not end";
        EXPECT_EQ(end->status, 0) << describe(*end);
        EXPECT_EQ(session.error_output(), "");
        EXPECT_NE(session.terminal().received().find("\x1b[1;24r"), std::string::npos) << "no 80 x 25 window";
    }
    std::cout << "faults: terminals of 65535 x 65535, 65535 x 25, 80 x 65535 and 0 x 0: the display is 80 x 25"
              << std::endl;
}

}  // namespace
}  // namespace zolt::testing
