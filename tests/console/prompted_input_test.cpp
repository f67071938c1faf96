/*
 * Types entries at a prompt and checks the value that input_integer or input_text returns together
 * with the rows left on the screen. Keys are queued before the read starts, so a rejected entry is
 * followed at once by the next queued line, and one call may use up several lines before it
 * returns. The expected rows therefore record the whole dialogue: prompt, entry, messages and the
 * repeated question mark.
 */
#include "console/prompted_input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/console_output.hpp"
#include "support/scripted_host.hpp"

namespace zolt::console {
namespace {

using testing::ScriptedHost;
namespace keys = testing::keys;

// Each line typed as its own batch of keys, Enter included.
void type_lines(testing::ScriptedKeyboard& keyboard, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        keyboard.type(line);
        keyboard.type({keys::enter});
    }
}

// Collects rows 1 to count with trailing blanks removed, so an untouched row compares equal to an
// empty string.
std::vector<std::string> rows(const testing::ScriptedDisplay& display, int count) {
    std::vector<std::string> shown;
    for (int row = 1; row <= count; ++row) shown.push_back(display.trimmed_row(row));
    return shown;
}

TEST(PromptedInput, AValidEntryReturnsItsValueAndTheNextOutputStartsOnTheNextRow) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    type_lines(scripted.keyboard, {"2024"});
    write_console_text(console, "Year(1899-2031)");
    EXPECT_EQ(input_integer(console), 2024);
    EXPECT_EQ(scripted.display.trimmed_row(1), "Year(1899-2031)? 2024");
    EXPECT_EQ(console.screen.row, 2);
    EXPECT_EQ(console.screen.column, 1);
}

TEST(PromptedInput, EnterInsideTheLineStillTakesAllOfItAndMovesToTheNextRow) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    scripted.keyboard.type("1999");
    // Puts the cursor just after the 1; a read that stopped at the cursor would return 1 instead
    // of 1999.
    scripted.keyboard.type({keys::home, keys::right});
    scripted.keyboard.type({keys::enter});
    EXPECT_EQ(input_integer(console), 1999);
    EXPECT_EQ(console.screen.row, 2);
    EXPECT_EQ(console.screen.column, 1);
}

TEST(PromptedInput, ARejectedEntryLeavesAnEmptyRowRedoFromStartAndTheMarkAgain) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    type_lines(scripted.keyboard, {"abc", "2024"});
    write_console_text(console, "Year(1899-2031)");
    EXPECT_EQ(input_integer(console), 2024);
    // After a rejection only the question mark comes back, not the text written before the call,
    // as row 4 shows.
    EXPECT_EQ(rows(scripted.display, 5),
              (std::vector<std::string>{"Year(1899-2031)? abc", "", "Redo from start", "? 2024", ""}));
}

TEST(PromptedInput, OverflowAndTypeMismatchAreShownBeforeRedoFromStart) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    // 32768 is one more than a signed 16-bit integer holds, so Overflow is shown; 1.5% gives Type
    // mismatch. The doubled % and the second item after the comma get only Redo from start. An
    // entry with a message takes four rows and one without takes three, 4 + 3 + 3 + 4 = 14, so -5
    // lands on row 15.
    type_lines(scripted.keyboard, {"32768", "2024%%", "2024,5", "1.5%", "-5"});
    write_console_text(console, "Year(1899-2031)");
    EXPECT_EQ(input_integer(console), -5);
    EXPECT_EQ(rows(scripted.display, 14),
              (std::vector<std::string>{"Year(1899-2031)? 32768", "", "Overflow", "Redo from start", "? 2024%%", "",
                                        "Redo from start", "? 2024,5", "", "Redo from start", "? 1.5%", "",
                                        "Type mismatch", "Redo from start"}));
    EXPECT_EQ(scripted.display.trimmed_row(15), "? -5");
}

TEST(PromptedInput, AnEmptyLineIsZero) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    type_lines(scripted.keyboard, {""});
    EXPECT_EQ(input_integer(console), 0);
}

TEST(PromptedInput, TextItemsUseTheWholeLine) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    // The first call rejects d,p for its bare comma and then returns the next line without its
    // outer blanks. In the second call the quotes protect both the comma and the trailing blank.
    type_lines(scripted.keyboard, {"d,p", "  Hello World  ", "\"a, b \"", "\"x\" y"});
    EXPECT_EQ(input_text(console), "Hello World");
    EXPECT_EQ(input_text(console), "a, b ");
    EXPECT_EQ(rows(scripted.display, 5),
              (std::vector<std::string>{"? d,p", "", "Redo from start", "?   Hello World", "? \"a, b \""}));
}

TEST(PromptedInput, WithOutputRedirectedThePromptLinesAndMessagesGoToStandardOutput) {
    ScriptedHost scripted;
    scripted.streams.output_console = false;
    Console console = start_console(scripted.host);
    type_lines(scripted.keyboard, {"abc", "99999", "2024"});
    write_console_text(console, "Year(1899-2031)");
    EXPECT_EQ(input_integer(console), 2024);
    // A rejected entry is followed by two line ends, the second making the empty row, while the
    // accepted one gets a single line end.
    EXPECT_EQ(scripted.streams.output,
              "Year(1899-2031)? abc\r\n\r\nRedo from start\r\n"
              "? 99999\r\n\r\nOverflow\r\nRedo from start\r\n"
              "? 2024\r\n");
}

}  // namespace
}  // namespace zolt::console
