// The built program on a real terminal: a detached 80 x 25 tmux pane, keys
// sent as the terminal sends them, the screen read back. Every wait polls
// the screen against a deadline.

#include <gtest/gtest.h>

#include <ctime>
#include <thread>

#include "support/expected_calendar.hpp"
#include "support/files.hpp"
#include "support/output_text.hpp"
#include "support/tmux_session.hpp"
#include "support/transcript.hpp"

namespace zolt::testing {
namespace {

namespace fs = std::filesystem;

// Screen rows are compared without trailing blanks, so these texts leave out the blank the program
// prints after each question mark. The cursor column shows that blank instead: 16 characters and a
// blank put the cursor at column 18. Where more text follows on the row, the tests write the
// prompt out with its blank.
const std::string year_prompt = "Year(1899-2031)?";  // as the screen shows it, the blank trimmed
const std::string destination_prompt = "(d)isplay, (p)rinter, (f)ile?";
const std::string hit_any_key = "Hit any key to return to system";

// Each test calls start(), waits for a known screen before it sends keys that depend on it, and
// finishes through expect_end() or press_key_to_end(), which share check_ending(). Rows and
// columns count from 1.
class Terminal : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so no test reaches session_ without
        // tmux.
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    }

    // Starts the program in a fresh 80 x 25 pane in the test's directory.
    void start(PaneRun run = {}) {
        // The directory is set here on the copy of `run`, so a value set by the caller has no
        // effect. Relative names in redirections and typed file names rely on this.
        run.directory = directory_.path;
        session_ = std::make_unique<TmuxSession>(run);
    }
    void wait_for_prompt() {
        // Text and cursor are awaited together, because the prompt can be on the screen a moment
        // before the cursor has reached its place behind it.
        auto seen =
            session_->wait_for([](const Screen& s) { return s.row(1) == year_prompt && s.cursor_column == 18; });
        ASSERT_TRUE(seen.ok) << "no year prompt at the cursor:\n" << seen.screen.text();
        ASSERT_EQ(seen.screen.cursor_row, 1);
        EXPECT_TRUE(seen.screen.cursor_visible) << "the cursor shows while a line is edited";
    }
    // Waits for the screen to satisfy `ready`; fails the test with the screen otherwise.
    Screen expect_screen(const std::function<bool(const Screen&)>& ready, const std::string& what) {
        // The last screen is returned even when the wait fails, so the caller's later comparisons
        // still run and add their own messages. That is also why this is an EXPECT: an ASSERT
        // cannot stand in a function that returns a value.
        auto seen = session_->wait_for(ready);
        EXPECT_TRUE(seen.ok) << what << ", but the screen is:\n" << seen.screen.text();
        return seen.screen;
    }
    // The program's end: its status, and the terminal settings as they were.
    void expect_end(int status) { check_ending(session_->wait_for_end(), status); }
    // The answer to "Hit any key to return to system". Keys typed during the
    // short sleep before the wait are discarded, and that sleep cannot be
    // seen, so the key is repeated until the program ends.
    void press_key_to_end(int status) {
        // The deadline covers all the repeats together. With 400 ms for each try, about fifty keys
        // are sent before the test gives up.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::optional<TmuxSession::Ending> ending;
        while (!ending && std::chrono::steady_clock::now() < deadline) {
            session_->send_keys({"x"});
            // An empty result means the program still runs, and the loop sends another key. The
            // loop stops at the first ending, and an ending still empty at the deadline is
            // reported by check_ending().
            ending = session_->wait_for_end(std::chrono::milliseconds(400));
        }
        check_ending(ending, status);
    }
    void check_ending(const std::optional<TmuxSession::Ending>& ending, int status) {
        // This has to be an ASSERT, since the lines below dereference `ending`.
        ASSERT_TRUE(ending.has_value()) << "the program did not end:\n" << session_->screen().text();
        EXPECT_EQ(ending->status, status);
        EXPECT_EQ(ending->settings_after, ending->settings_before) << "stty -g differs after the run";
        EXPECT_TRUE(session_->screen().cursor_visible) << "the cursor is visible again after the run";
    }
    // Ctrl-C at a prompt on row `row`: "*Break*" behind the text, the key
    // wait, status 0.
    void expect_break_and_end(int row, const std::string& line) {
        // `line` must hold the prompt with its trailing blank and all the text typed, because
        // "*Break*" follows directly: "Year(1899-2031)? " and "19" give "Year(1899-2031)?
        // 19*Break*".
        session_->send_keys({"C-c"});
        Screen seen = expect_screen(
            [&](const Screen& s) { return s.row(row) == line + "*Break*" && s.row(row + 1) == hit_any_key; },
            "expected \"" + line + "*Break*\" and the key request");
        // A wait of zero only looks whether the program has already ended. It must come before the
        // first key is sent, or an ending without a key wait would go unnoticed.
        EXPECT_FALSE(session_->wait_for_end(std::chrono::milliseconds(0))) << "ended without waiting for a key";
        press_key_to_end(0);
        Screen after = session_->screen();
        // The break text is on `row` and the key request on `row + 1`, so the cursor ends at the
        // start of `row + 2`. This holds only while nothing scrolls; the tests that break on row
        // 24 check their rows themselves.
        EXPECT_EQ(after.cursor_row, row + 2);
        EXPECT_EQ(after.cursor_column, 1);
    }

    // Declared before session_, so it is destroyed after it: the session is gone before the
    // directory it ran in is removed.
    TemporaryDirectory directory_;
    std::unique_ptr<TmuxSession> session_;
};

// ---- The year prompt

TEST_F(Terminal, PromptStandsAtTheCursorWhereverItWas) {
    PaneRun run;
    // The setup output takes row 1, so a program that cleared the screen or moved the cursor home
    // would fail here.
    run.setup = "printf 'earlier output\\n'";
    start(run);
    Screen seen = expect_screen([](const Screen& s) { return s.row(2) == year_prompt; }, "the prompt on row 2");
    EXPECT_EQ(seen.row(1), "earlier output") << "opening the console clears nothing";
    EXPECT_EQ(seen.cursor_row, 2);
    EXPECT_EQ(seen.cursor_column, 18);
    expect_break_and_end(2, "Year(1899-2031)? ");
}

TEST_F(Terminal, StartOnTheLastRowScrollsTheWindowFirst) {
    PaneRun run;
    // The escape sequence moves the cursor to row 25 before "bottom" is printed, so the program
    // starts with the cursor outside its 24-row window. "top" on row 1 shows the scroll: it must
    // be gone afterwards, while "bottom" stays.
    run.setup = "printf 'top\\n\\033[25;1Hbottom'";
    start(run);
    Screen seen = expect_screen(
        [](const Screen& s) { return s.cursor_row == 24 && s.row(24).find(year_prompt) != std::string::npos; },
        "the prompt on row 24");
    EXPECT_EQ(seen.row(1), "") << "the window scrolled up by one";
    EXPECT_EQ(seen.row(25), "bottom") << "the last row is outside the window";
    // The prompt is searched for within the row, so its starting column is left open. The row is
    // trimmed, so the cursor is two past its length: one for the blank and one for the next free
    // column. A 16-character row would give 18.
    EXPECT_EQ(static_cast<std::size_t>(seen.cursor_column), seen.row(24).size() + 2);
    // expect_break_and_end() does not fit here. The line break after "*Break*" scrolls the window,
    // so the key request comes on row 24 again and not on row 25.
    session_->send_keys({"C-c"});
    expect_screen([](const Screen& s) { return s.row(24) == hit_any_key && s.row(25) == "bottom"; },
                  "the key request on row 24");
    press_key_to_end(0);
}

// One editing step: keys (or literal text) sent, then the line on the screen
// and the cursor's place in it.
struct Step {
    // For a literal step only the first element is used, as text to type. Otherwise the elements
    // are key names sent in one go, such as "IC" for Insert and "DC" for Delete.
    std::vector<std::string> keys;
    bool literal;
    std::string line;
    int cursor;  // 0 = before the first character
};

// Builds a step that types `text` as it is, so text that happens to spell a key name is not taken
// for that key.
Step typed(std::string text, std::string line, int cursor) {
    return {{std::move(text)}, true, std::move(line), cursor};
}
Step keys(std::vector<std::string> names, std::string line, int cursor) {
    return {std::move(names), false, std::move(line), cursor};
}

struct EditCase {
    std::string name;
    std::vector<Step> steps;  // the last line is a year the prompt accepts
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EditCase. Failure output then shows the case name instead of the raw bytes of the object.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class LineEditing : public Terminal, public ::testing::WithParamInterface<EditCase> {};

TEST_P(LineEditing, GivesTheExpectedLineAndCursor) {
    start();
    wait_for_prompt();
    std::string line;
    // Each step is checked before the next one is sent, so a failure names the step that went
    // wrong and not just a bad final line.
    for (const Step& step : GetParam().steps) {
        if (step.literal)
            session_->type(step.keys.front());
        else
            session_->send_keys(step.keys);
        line = step.line;
        // Trailing blanks do not show in a trimmed row, so only the cursor proves them. The line
        // "2024 " with cursor 5 must read "Year(1899-2031)? 2024" with the cursor at column 23.
        auto seen = session_->wait_for([&](const Screen& s) {
            return s.row(1) == trimmed("Year(1899-2031)? " + step.line) && s.cursor_row == 1 &&
                   s.cursor_column == 18 + step.cursor;
        });
        ASSERT_TRUE(seen.ok) << "after " << ::testing::PrintToString(step.keys) << " expected \"" << step.line
                             << "\" with the cursor at " << step.cursor << ", but the screen is:\n"
                             << seen.screen.text();
    }
    // Enter takes the whole line wherever the cursor is; the year is accepted.
    session_->send_keys({"Enter"});
    // The destination prompt has 29 characters and a blank, which puts the cursor at column 31.
    expect_screen([&](const Screen& s) { return s.row(2) == destination_prompt && s.cursor_column == 31; },
                  "the destination prompt after the year");
    // Enter pressed inside the line must not cut or change it on the screen. In
    // HomeThenOverwriteEnterInside the cursor is behind the first digit, and "2024" must still
    // stand whole.
    EXPECT_EQ(session_->screen().row(1), trimmed("Year(1899-2031)? " + line));
    expect_break_and_end(2, "(d)isplay, (p)rinter, (f)ile? ");
}

// Typing overwrites unless Insert was pressed. In InsertKeyInserts the cursor is at 1 in "224",
// and "0" gives "2024"; overwriting would give "204". Positions count characters, not bytes: the
// two-byte character in CodePageCharacter moves the cursor from 4 to 5. Tab on an empty line goes
// to 8, so the year typed after it ends at 12. Case names become part of the test names, so they
// must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditing,
    ::testing::Values(
        EditCase{"LeftThenOverwrite",
                 {typed("2042", "2042", 4), keys({"Left", "Left"}, "2042", 2), typed("24", "2024", 4)}},
        EditCase{"HomeThenOverwriteEnterInside",
                 {typed("1024", "1024", 4), keys({"Home"}, "1024", 0), typed("2", "2024", 1)}},
        EditCase{"EndAfterHome",
                 {typed("202", "202", 3), keys({"Home"}, "202", 0), keys({"End"}, "202", 3), typed("4", "2024", 4)}},
        EditCase{"RightMovesAndTypesABlankAtTheEnd",
                 {typed("2024", "2024", 4), keys({"Home", "Right", "Right"}, "2024", 2),
                  keys({"End", "Right"}, "2024 ", 5)}},
        EditCase{
            "InsertKeyInserts",
            {typed("224", "224", 3), keys({"Left", "Left"}, "224", 1), keys({"IC"}, "224", 1), typed("0", "2024", 2)}},
        EditCase{"ArrowEndsInsertMode",
                 {typed("2924", "2924", 4), keys({"Left", "Left", "Left"}, "2924", 1), keys({"IC"}, "2924", 1),
                  keys({"Left"}, "2924", 0), keys({"Right"}, "2924", 1), typed("0", "2024", 2)}},
        EditCase{"BackspaceKeepsInsertMode",
                 {typed("224", "224", 3), keys({"Left", "Left", "IC"}, "224", 1), keys({"BSpace"}, "24", 0),
                  typed("20", "2024", 2)}},
        EditCase{"DeleteKey", {typed("20244", "20244", 5), keys({"Left"}, "20244", 4), keys({"DC"}, "2024", 4)}},
        EditCase{"Backspace", {typed("20245", "20245", 5), keys({"BSpace"}, "2024", 4)}},
        EditCase{"BackspaceInside",
                 {typed("20x24", "20x24", 5), keys({"Left", "Left"}, "20x24", 3), keys({"BSpace"}, "2024", 2)}},
        EditCase{"BackspaceAtTheStartDeletesAtTheCursor",
                 {typed("x2024", "x2024", 5), keys({"Home"}, "x2024", 0), keys({"BSpace"}, "2024", 0)}},
        EditCase{"EscapeClearsTheLine", {typed("1999", "1999", 4), keys({"Escape"}, "", 0), typed("2024", "2024", 4)}},
        EditCase{"CtrlLeftByWords",
                 {typed("9 2024", "9 2024", 6), keys({"C-Left"}, "9 2024", 2), keys({"C-Left"}, "9 2024", 0),
                  typed(" ", "  2024", 1)}},
        EditCase{"CtrlRightByWords",
                 {typed("202 x4", "202 x4", 6), keys({"Home"}, "202 x4", 0), keys({"C-Right"}, "202 x4", 4),
                  typed(" ", "202  4", 5)}},
        EditCase{"CtrlEndDeletesToTheEnd",
                 {typed("202499", "202499", 6), keys({"Left", "Left"}, "202499", 4), keys({"C-End"}, "2024", 4)}},
        EditCase{"TabTypesBlanksToColumnEight", {keys({"Tab"}, "", 8), typed("2024", "        2024", 12)}},
        EditCase{"CodePageCharacter", {typed("2024\xC3\xA9", "2024\xC3\xA9", 5), keys({"BSpace"}, "2024", 4)}},
        // Raw mode: Ctrl-Z is a character (shown as its symbol), not a suspend.
        EditCase{"CtrlZAndCtrlAAreTyped",
                 {typed("2024", "2024", 4), keys({"C-z", "C-a"}, "2024\xE2\x86\x92\xE2\x98\xBA", 6),
                  keys({"BSpace", "BSpace"}, "2024", 4)}},
        // Function keys, Up, Down, PgUp, PgDn, Shift-Tab and Alt keys change nothing.
        EditCase{
            "KeysWithoutACharacterChangeNothing",
            {typed("2024", "2024", 4),
             keys({"F1", "F5", "F12", "Up", "Down", "PPage", "NPage", "BTab", "M-x", "C-Home", "C-NPage"}, "2024", 4),
             keys({"Home"}, "2024", 0)}},
        // Esc before a control key, or two Escs together, is an Alt
        // combination: the line stays, Ctrl-C does not break, Esc does not
        // clear.
        EditCase{"AltWithAControlKeyChangesNothing",
                 {typed("1024", "1024", 4), keys({"Home"}, "1024", 0), keys({"M-C-a", "M-C-c", "M-Escape"}, "1024", 0),
                  typed("2", "2024", 1)}},
        EditCase{"CtrlBackslashIsRight", {typed("2024", "2024", 4), keys({"Home", "C-\\"}, "2024", 1)}},
        EditCase{"CharacterOutsideTheCodePageIsRefused",
                 {typed("2024\xE2\x82\xAC", "2024", 4), keys({"Home"}, "2024", 0)}}),
    [](const ::testing::TestParamInfo<EditCase>& param_info) { return param_info.param.name; });

TEST_F(Terminal, LongLineContinuesOnTheNextRow) {
    start();
    wait_for_prompt();
    // Row 1 has room for 63 characters after the prompt, so 11 of the 74 go to row 2: seven blanks
    // and the year. The cursor is then at column 12.
    session_->type(std::string(70, ' ') + "2024");
    // 17 + 74 characters: the line fills row 1 and goes on in row 2.
    expect_screen(
        [](const Screen& s) { return s.row(2) == "       2024" && s.cursor_row == 2 && s.cursor_column == 12; },
        "the line's end on row 2");
    session_->send_keys({"Home"});
    expect_screen([](const Screen& s) { return s.cursor_row == 1 && s.cursor_column == 18; }, "Home on row 1");
    // Deleting the first blank pulls one character from row 2 up to row 1, which leaves six blanks
    // before the year. The cursor has to stay on row 1 although row 2 is redrawn.
    session_->send_keys({"DC"});
    expect_screen([](const Screen& s) { return s.row(2) == "      2024" && s.cursor_row == 1; },
                  "the rest of the line moved left across the rows");
    // Enter returns the cursor to where it stood, so go to the end first.
    session_->send_keys({"End", "Enter"});
    // The edited line takes two rows, so the next prompt belongs on row 3.
    expect_screen([](const Screen& s) { return s.row(3) == destination_prompt; }, "the next prompt below the line");
    expect_break_and_end(3, "(d)isplay, (p)rinter, (f)ile? ");
}

TEST_F(Terminal, RedoFromStartLayout) {
    start();
    wait_for_prompt();
    // Text that is not a number brings an empty row, the message and a bare "? " for the new
    // entry. That short mark puts the cursor at column 3, not 18.
    session_->send_keys({"abc", "Enter"});
    Screen seen = expect_screen([](const Screen& s) { return s.row(4) == "?" && s.cursor_column == 3; },
                                "the prompt mark alone on row 4");
    EXPECT_EQ(seen.row(1), "Year(1899-2031)? abc");
    EXPECT_EQ(seen.row(2), "");
    EXPECT_EQ(seen.row(3), "Redo from start");
    EXPECT_EQ(seen.cursor_row, 4);

    // This number brings one more row, "Overflow", before the same message, so the next mark is on
    // row 8 and not on row 7.
    session_->send_keys({"32768", "Enter"});
    seen = expect_screen([](const Screen& s) { return s.row(8) == "?" && s.cursor_column == 3; },
                         "the prompt mark alone on row 8");
    EXPECT_EQ(seen.row(4), "? 32768");
    EXPECT_EQ(seen.row(5), "");
    EXPECT_EQ(seen.row(6), "Overflow");
    EXPECT_EQ(seen.row(7), "Redo from start");

    // 1898 can be read as a number but lies outside the range. No message appears then, and the
    // whole prompt returns on the very next row.
    session_->send_keys({"1898", "Enter"});
    seen = expect_screen([](const Screen& s) { return s.row(9) == year_prompt && s.cursor_column == 18; },
                         "the whole prompt again on row 9");
    EXPECT_EQ(seen.row(8), "? 1898");
    expect_break_and_end(9, "Year(1899-2031)? ");
}

TEST_F(Terminal, WindowScrollsAndTheLastRowStaysEmpty) {
    start();
    wait_for_prompt();
    std::vector<std::string> entries;
    // The numbers 1 to 30 are all outside the year range, so each Enter brings the full prompt on
    // the next row without a message between.
    for (int i = 1; i <= 30; ++i) {
        entries.push_back(std::to_string(i));
        entries.push_back("Enter");
    }
    session_->send_keys(entries);
    // 31 prompts on 24 rows: rows 1..23 show the entries 8..30, row 24 the new prompt.
    Screen seen =
        expect_screen([](const Screen& s) { return s.row(23) == "Year(1899-2031)? 30" && s.row(24) == year_prompt; },
                      "the last entries at the window's bottom");
    // Seven of the 31 prompts have scrolled off the top, so row r shows entry r + 7: row 1 shows 8
    // and row 23 shows 30.
    for (int row = 1; row <= 23; ++row) EXPECT_EQ(seen.row(row), "Year(1899-2031)? " + std::to_string(row + 7));
    EXPECT_EQ(seen.row(25), "");
    EXPECT_EQ(seen.cursor_row, 24);
    session_->send_keys({"C-c"});
    seen = expect_screen([](const Screen& s) { return s.row(24) == hit_any_key; }, "the key request on row 24");
    // The line break after "*Break*" scrolls the window once more, which moves the broken line
    // from row 24 to row 23.
    EXPECT_EQ(seen.row(23), "Year(1899-2031)? *Break*");
    EXPECT_EQ(seen.row(25), "");
    press_key_to_end(0);
    EXPECT_EQ(session_->screen().row(25), "");
}

// Ctrl-C while the line is edited: "*Break*" behind all of the text typed
// (the cursor goes to its end first), the key request, status 0, and the
// terminal as it was.
struct BreakCase {
    std::string name;
    std::string typed;
    // Sent after `typed`, and only if that is not empty. The test expects the cursor at column 18
    // after them, so they must bring it to the start of the line.
    std::vector<std::string> keys;
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class BreakKey : public Terminal, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(BreakKey, EndsWithBreakAndAKey) {
    start();
    wait_for_prompt();
    if (!GetParam().typed.empty()) {
        session_->type(GetParam().typed);
        if (!GetParam().keys.empty()) session_->send_keys(GetParam().keys);
        // The typed text has to be on the screen before Ctrl-C is sent, so that the break meets a
        // line in the intended state. For "19" without further keys the cursor is at column 20.
        expect_screen(
            [&](const Screen& s) {
                return s.row(1) == "Year(1899-2031)? " + GetParam().typed &&
                       s.cursor_column ==
                           (GetParam().keys.empty() ? 18 + static_cast<int>(GetParam().typed.size()) : 18);
            },
            "the typed text");
    }
    // The expected row is the same wherever the cursor was. With the cursor at the start of
    // "2024", a break written in place would overwrite the digits.
    expect_break_and_end(1, "Year(1899-2031)? " + GetParam().typed);
}

INSTANTIATE_TEST_SUITE_P(Cases, BreakKey,
                         ::testing::Values(BreakCase{"OnAnEmptyLine", "", {}}, BreakCase{"AfterTwoDigits", "19", {}},
                                           BreakCase{"WithTheCursorAtTheStart", "2024", {"Home"}}),
                         [](const ::testing::TestParamInfo<BreakCase>& param_info) { return param_info.param.name; });

TEST_F(Terminal, ErrorReportAtTheConsoleWaitsForAKey) {
    start();
    wait_for_prompt();
    session_->send_keys({"2024", "Enter"});
    expect_screen([](const Screen& s) { return s.row(2) == destination_prompt; }, "the destination prompt");
    session_->send_keys({"f", "Enter"});
    expect_screen([](const Screen& s) { return s.row(3) == "Filename.ext?"; }, "the file name prompt");
    // The test's directory is new and has no "nodir", so opening the file fails with the path
    // error.
    session_->send_keys({"nodir/x.txt", "Enter"});
    Screen seen = expect_screen([](const Screen& s) { return s.row(7) == hit_any_key; }, "the key request on row 7");
    EXPECT_EQ(seen.row(3), "Filename.ext? nodir/x.txt");
    EXPECT_EQ(seen.row(4), "");
    // The address is masked, so the test fixes the wording and spacing of the report but not the
    // address itself.
    EXPECT_EQ(mask_addresses(seen.row(5)), "Path not found in module ZOLT     at address XXXX:XXXX");
    EXPECT_EQ(seen.row(6), "");
    EXPECT_FALSE(session_->wait_for_end(std::chrono::milliseconds(0))) << "ended without waiting for a key";
    // An error ends with status 255 after the key, where a break ends with 0.
    press_key_to_end(255);
    EXPECT_EQ(session_->screen().cursor_row, 8);
}

TEST_F(Terminal, RedirectedInputAloneReportsWithoutAKeyWait) {
    PaneRun run;
    // "x" is no destination, so the program asks for the year again, and there the input runs out.
    // That gives the error report on row 4.
    run.piped_from = "printf '2024\\rx\\r'";
    start(run);
    // No key is sent here: with its input redirected, the program has to end by itself after the
    // report.
    expect_end(255);
    Screen seen = session_->screen();
    EXPECT_EQ(seen.row(1), "Year(1899-2031)? 2024");
    EXPECT_EQ(seen.row(2), "(d)isplay, (p)rinter, (f)ile? x");
    EXPECT_EQ(seen.row(3), year_prompt);
    EXPECT_EQ(mask_addresses(seen.row(4)), "Input past end of file in module ZOLT     at address XXXX:XXXX");
    EXPECT_EQ(seen.row(5), "");
}

// ---- The display destination

// The expected screen while month `month`'s page waits at "More:".
bool shows_page(const Screen& s, int year, int month, int marked_day) {
    // A `marked_day` of 0 asks for a page without a marked day, which callers pass for every month
    // but the current one.
    std::vector<std::string> lines = page_lines(year, month, Medium::Display, marked_day);
    for (std::size_t row = 1; row <= 25; ++row) {
        // Rows below the page must be empty, so remains of a longer page before it fail the
        // comparison.
        std::string want = row <= lines.size() ? trimmed(lines[row - 1]) : "";
        if (s.row(static_cast<int>(row)) != want) return false;
    }
    // The page's last line is "More:", five characters, so the waiting cursor is at column 6 of
    // that row.
    return s.cursor_row == static_cast<int>(lines.size()) && s.cursor_column == 6;
}

// Serves the failure messages only; the comparison itself is made in shows_page().
std::string expected_page_text(int year, int month, int marked_day) {
    std::string text;
    for (const auto& line : page_lines(year, month, Medium::Display, marked_day)) text += line + "\n";
    return text;
}

// tm_mon counts from 0 and tm_year from 1900, so callers add 1 and 1900 before they compare with
// calendar months and years.
std::tm local_today() {
    std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    return today;
}

class DisplayYear : public Terminal, public ::testing::WithParamInterface<int> {};

TEST_P(DisplayYear, ShowsEveryPageAndMarksToday) {
    const std::tm today = local_today();
    const int year = GetParam() != 0 ? GetParam() : today.tm_year + 1900;
    const int today_month = today.tm_mon + 1;
    start();
    wait_for_prompt();
    session_->send_keys({std::to_string(year), "Enter"});
    expect_screen([](const Screen& s) { return s.row(2) == destination_prompt; }, "the destination prompt");
    session_->send_keys({"d", "Enter"});

    // Any key ends a pause: letters, function and cursor keys, Esc, Ctrl-C.
    const std::vector<std::string> pause_keys{"x",     "F5",     "Enter", "C-c",   "Escape", "Left",
                                              "Space", "C-Left", "Home",  "PPage", "F12",    "z"};
    for (int month = 1; month <= 12; ++month) {
        // Only the month is compared, not the year: the 2022 calendar is expected to mark today's
        // day in the current month too.
        const int marked = month == today_month ? today.tm_mday : 0;
        auto seen = session_->wait_for([&](const Screen& s) { return shows_page(s, year, month, marked); });
        ASSERT_TRUE(seen.ok) << "month " << month << " of " << year << " should read:\n"
                             << expected_page_text(year, month, marked)
                             << "with the cursor after \"More:\", but the screen is:\n"
                             << seen.screen.text();
        // Each page gets a different key, January the first in the list. Ctrl-C is April's and
        // must only turn the page, not break as it does at a prompt.
        session_->send_keys({pause_keys[static_cast<std::size_t>(month - 1)]});
    }
    // The key at December's pause ends the program directly. No further key is sent, so a closing
    // key request would make this wait fail.
    expect_end(0);
    Screen after = session_->screen();
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(after.row(row), "") << "row " << row;
    EXPECT_EQ(after.cursor_row, 1);
    EXPECT_EQ(after.cursor_column, 1);
}

// 0 stands for the current year; 2022's January has six week blocks, so
// "More:" stands on row 24.
INSTANTIATE_TEST_SUITE_P(Years, DisplayYear, ::testing::Values(0, 2022),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names; the 0 gets a word because its year changes.
                             return param_info.param == 0 ? std::string("ThisYear") : std::to_string(param_info.param);
                         });

TEST_F(Terminal, KeysTypedAheadEndThePausesAtOnce) {
    start();
    wait_for_prompt();
    std::vector<std::string> keys{"2024", "Enter", "d", "Enter"};
    for (int month = 1; month <= 12; ++month) keys.push_back("x");
    // All 16 keys go out at once, with no wait for a prompt or a page, so the program must keep
    // those that arrive before it asks for them.
    session_->send_keys(keys);
    expect_end(0);
    Screen after = session_->screen();
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(after.row(row), "") << "row " << row;
    EXPECT_EQ(after.cursor_row, 1);
    EXPECT_EQ(after.cursor_column, 1);
}

TEST_F(Terminal, RedirectedInputEndingAtAPauseEndsSilently) {
    // "a" ends January's pause and "b" February's, and March's pause finds the input at its end.
    write_file(directory_.path / "input", "2024\rd\rab");
    PaneRun run;
    run.redirections = "< input";
    start(run);
    // Input that ends at a pause gives status 0 and no report, while input that ends at a prompt
    // gives an error and 255.
    expect_end(0);
    // Two bytes for two pauses: March's page stays on the display.
    const std::tm today = local_today();
    const int marked = today.tm_mon + 1 == 3 ? today.tm_mday : 0;
    Screen seen = session_->screen();
    EXPECT_TRUE(shows_page(seen, 2024, 3, marked)) << "expected March 2024:\n"
                                                   << expected_page_text(2024, 3, marked) << "but the screen is:\n"
                                                   << seen.text();
}

TEST_F(Terminal, RedirectedOutputStillShowsTheCalendar) {
    const fs::path transcript_file = directory_.path / "transcript";
    PaneRun run;
    run.redirections = "> transcript";
    start(run);
    // The prompts go to the file, so wait for them there.
    auto wait_for_transcript = [&](const std::string& expected) {
        // 400 tries of 50 ms make a limit of about 20 seconds. The file is checked for first
        // because the shell may not have created it yet.
        for (int i = 0; i < 400 && !(fs::exists(transcript_file) && read_file(transcript_file) == expected); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(escaped(read_file(transcript_file)), escaped(expected));
    };
    using namespace transcript;
    // The prompts are qualified because this test file has trimmed ones of the same names, which
    // an unqualified name would find. The transcript needs the exact output, blanks included.
    wait_for_transcript(transcript::year_prompt);
    session_->send_keys({"2024", "Enter"});
    wait_for_transcript(transcript::year_prompt + line("2024") + transcript::destination_prompt);
    session_->send_keys({"d", "Enter"});
    const std::tm today = local_today();
    for (int month = 1; month <= 12; ++month) {
        const int marked = month == today.tm_mon + 1 ? today.tm_mday : 0;
        // The pages are read from the pane although standard output goes to the file, and the keys
        // still come from the terminal.
        auto seen = session_->wait_for([&](const Screen& s) { return shows_page(s, 2024, month, marked); });
        ASSERT_TRUE(seen.ok) << "month " << month << " of 2024 should read:\n"
                             << expected_page_text(2024, month, marked) << "but the screen is:\n"
                             << seen.screen.text();
        session_->send_keys({"x"});
    }
    expect_end(0);
    // After the last page the file holds just the prompts and the echoed answers. Page text or
    // screen control written to standard output would show up here.
    EXPECT_EQ(escaped(read_file(transcript_file)),
              escaped(transcript::year_prompt + line("2024") + transcript::destination_prompt + line("d")));
}

}  // namespace
}  // namespace zolt::testing
