// The display changing under the program: a new size, or the terminal given
// back after a stop. The screen model follows at the next wait (cut or
// padded at the top left, the cursor kept in the window), the whole display
// is drawn again from it, and a line being edited is drawn again from its
// start at the new width. And the key the keyboard gives for a character
// code page 437 lacks: it ends a pause, and a line rings the bell for it.

#include <gtest/gtest.h>

#include <string>

#include "console/console.hpp"
#include "console/console_input.hpp"
#include "console/console_output.hpp"
#include "console/read_line.hpp"
#include "console/screen.hpp"
#include "support/scripted_host.hpp"

namespace zolt::console {
namespace {

using testing::ScriptedHost;

std::string model_row(const Screen& screen, int row) {
    std::string text;
    for (int column = 1; column <= screen.columns; ++column)
        text += static_cast<char>(screen_cell(screen, row, column));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The display takes the new size right before the wait that tells of it.
void resize_before_the_change(ScriptedHost& scripted, int columns, int rows) {
    scripted.keyboard.on_wait = [&scripted, columns, rows] {
        for (const auto& batch : scripted.keyboard.batches) {
            if (batch.empty()) continue;
            if (batch.front() == testing::display_changed) scripted.display.resize(columns, rows);
            return;
        }
    };
}

// Every row of the display is the model's, and the cursor is where it is.
void expect_drawn_from_the_model(const Console& console, const testing::ScriptedDisplay& display) {
    ASSERT_EQ(display.columns_, console.screen.columns);
    ASSERT_EQ(display.rows_, console.screen.rows);
    for (int row = 1; row <= console.screen.rows; ++row)
        EXPECT_EQ(display.trimmed_row(row), model_row(console.screen, row)) << "row " << row;
    EXPECT_EQ(display.cursor.row, console.screen.row);
    EXPECT_EQ(display.cursor.column, console.screen.column);
}

// Rows 1 to 24 of an 80 x 25 display numbered "row 1" .. "row 24", each
// padded with dots to the last column.
void fill_rows(Console& console) {
    for (int row = 1; row <= 24; ++row) {
        std::string text = "row " + std::to_string(row);
        text.append(80 - text.size(), '.');
        screen_move_cursor(console.screen, row, 1);
        screen_write(console.screen, text);
    }
}

struct Resize {
    const char* name;
    int columns, rows;
    int cursor_row;  // before
    int lift;        // rows the content scrolls up
};

void PrintTo(const Resize& r, std::ostream* os) { *os << r.name; }

class ModelResize : public ::testing::TestWithParam<Resize> {};

TEST_P(ModelResize, KeepsTheTopLeftAndTheCursorInTheWindow) {
    const Resize& r = GetParam();
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    fill_rows(console);
    screen_move_cursor(console.screen, r.cursor_row, 7);
    const std::uint64_t scrolls = console.screen.scroll_count;
    scripted.display.resize(r.columns, r.rows);
    screen_follow_display(console.screen);

    EXPECT_EQ(console.screen.row, r.cursor_row - r.lift);
    EXPECT_EQ(console.screen.column, 7);
    EXPECT_EQ(console.screen.scroll_count, scrolls + static_cast<std::uint64_t>(r.lift));
    const int bottom = r.rows - 1;
    for (int row = 1; row <= bottom; ++row) {
        std::string expected;
        if (row + r.lift <= 24) {
            expected = "row " + std::to_string(row + r.lift);
            expected.append(80 - expected.size(), '.');
            expected.resize(std::min<std::size_t>(expected.size(), static_cast<std::size_t>(r.columns)));
        }
        EXPECT_EQ(model_row(console.screen, row), expected) << "row " << row;
    }
    EXPECT_EQ(model_row(console.screen, r.rows), "") << "the last row lies outside the window";
    expect_drawn_from_the_model(console, scripted.display);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ModelResize,
                         ::testing::Values(Resize{"narrower and shorter, the cursor still in the window", 60, 20, 5, 0},
                                           Resize{"wider and taller, padded with blanks", 100, 30, 24, 0},
                                           Resize{"shorter, the cursor below the window", 60, 15, 24, 10},
                                           Resize{"two rows, the cursor on the only window row", 80, 2, 3, 2}),
                         [](const ::testing::TestParamInfo<Resize>& resize) {
                             return "case_" + std::to_string(resize.index);
                         });

// Given back after a stop at the same size, the display is drawn again from
// the model, over whatever the shell left on it.
TEST(DisplayChange, TheSameSizeDrawsEverythingAgain) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    screen_write(console.screen, "kept\rtoo");
    scripted.display.resize(80, 25);
    screen_follow_display(console.screen);
    EXPECT_EQ(scripted.display.trimmed_row(1), "kept");
    EXPECT_EQ(scripted.display.trimmed_row(2), "too");
    expect_drawn_from_the_model(console, scripted.display);
}

// At "More:" the pause goes on through a change of the display, which is
// drawn again at once; a key then ends it, one whose character code page
// 437 lacks as well.
TEST(DisplayChange, ThePauseGoesOnAndAnyKeyEndsIt) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    screen_move_cursor(console.screen, 24, 1);
    screen_write(console.screen, "More:");
    scripted.keyboard.type({testing::display_changed});
    scripted.keyboard.type({testing::untypeable});
    resize_before_the_change(scripted, 60, 15);
    pause_for_key(console);
    EXPECT_FALSE(scripted.keyboard.keys_left());
    EXPECT_EQ(scripted.display.trimmed_row(14), "More:");
    EXPECT_EQ(console.screen.row, 14);
    EXPECT_EQ(console.screen.column, 6);
    expect_drawn_from_the_model(console, scripted.display);
}

// With standard input redirected the pause goes on in the same way through
// a change the read of a byte tells of, and a change the keyboard does not
// confirm draws nothing.
TEST(DisplayChange, ThePauseOnRedirectedInputGoesOnThroughAChange) {
    ScriptedHost scripted;
    scripted.streams.input_console = false;
    scripted.streams.input = "xy";
    scripted.streams.instead_of_byte[0] = platform::InputByte::Kind::TerminalChanged;
    Console console = start_console(scripted.host);
    screen_move_cursor(console.screen, 24, 1);
    screen_write(console.screen, "More:");
    pause_for_key(console);
    EXPECT_EQ(scripted.display.trimmed_row(24), "More:");
    scripted.streams.instead_of_byte[1] = platform::InputByte::Kind::TerminalChanged;
    scripted.keyboard.display_change_untold = true;
    scripted.keyboard.on_display_change = [&scripted] { scripted.display.resize(60, 15); };
    pause_for_key(console);
    EXPECT_EQ(scripted.streams.input_position, 2u);
    EXPECT_EQ(scripted.display.trimmed_row(14), "More:");
    expect_drawn_from_the_model(console, scripted.display);
}

TEST(UntypeableKey, RingsTheBellInALineAndTypesNothing) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    scripted.keyboard.type("ab");
    scripted.keyboard.type({testing::untypeable});
    scripted.keyboard.type({testing::keys::enter});
    EXPECT_EQ(read_line(console), "ab");
    EXPECT_EQ(scripted.display.bells, 1);
}

// The line being edited is drawn again from its start at the new width,
// over what its drawing at the old width left; editing goes on.
struct EditedLine {
    const char* name;
    int columns, rows;
    int start_row;  // of the prompt
    int line_row;   // where the prompt is after the change
};

void PrintTo(const EditedLine& e, std::ostream* os) { *os << e.name; }

class EditedLineAfterAChange : public ::testing::TestWithParam<EditedLine> {};

// The prompt, then the line wrapped at the new width, nothing after it.
void expect_the_line_drawn_again(const EditedLine& e, const std::string& typed, const Console& console,
                                 const testing::ScriptedDisplay& display) {
    const std::string shown = "Name? " + typed + "!";
    const std::size_t width = static_cast<std::size_t>(e.columns);
    for (std::size_t row = 0; row * width < shown.size() + width; ++row) {
        const std::string expected = row * width < shown.size() ? shown.substr(row * width, width) : "";
        EXPECT_EQ(display.trimmed_row(e.line_row + static_cast<int>(row)), expected) << "row " << row;
    }
    expect_drawn_from_the_model(console, display);
}

TEST_P(EditedLineAfterAChange, IsDrawnAgainFromItsStart) {
    const EditedLine& e = GetParam();
    ScriptedHost scripted(80, 25, platform::Position{e.start_row, 1});
    Console console = start_console(scripted.host);
    write_console_text(console, "Name? ");
    const std::string typed(100, 'w');
    scripted.keyboard.type(typed);
    scripted.keyboard.type({testing::display_changed});
    scripted.keyboard.type("!");
    scripted.keyboard.type({testing::keys::enter});
    resize_before_the_change(scripted, e.columns, e.rows);
    EXPECT_EQ(read_line(console), typed + "!");
    expect_the_line_drawn_again(e, typed, console, scripted.display);
}

// The same with standard input redirected and standard output the console:
// the read of a byte says the terminal changed (the program went on after a
// stop), and the keyboard tells whether the display did.
TEST_P(EditedLineAfterAChange, IsDrawnAgainFromItsStartWhenInputIsRedirected) {
    const EditedLine& e = GetParam();
    ScriptedHost scripted(80, 25, platform::Position{e.start_row, 1});
    scripted.streams.input_console = false;
    const std::string typed(100, 'w');
    scripted.streams.input = typed + "!\r";
    scripted.streams.instead_of_byte[typed.size()] = platform::InputByte::Kind::TerminalChanged;
    scripted.keyboard.display_change_untold = true;
    scripted.keyboard.on_display_change = [&scripted, &e] { scripted.display.resize(e.columns, e.rows); };
    Console console = start_console(scripted.host);
    write_console_text(console, "Name? ");
    EXPECT_EQ(read_line(console), typed + "!");
    expect_the_line_drawn_again(e, typed, console, scripted.display);
}

INSTANTIATE_TEST_SUITE_P(Sizes, EditedLineAfterAChange,
                         ::testing::Values(EditedLine{"narrower", 60, 25, 3, 3},
                                           EditedLine{"wider, the old wrap blanked", 100, 25, 3, 3},
                                           EditedLine{"shorter, the line moved up with the content", 80, 15, 22, 13}),
                         [](const ::testing::TestParamInfo<EditedLine>& line) {
                             return "case_" + std::to_string(line.index);
                         });

}  // namespace
}  // namespace zolt::console
