// Few handles (`ulimit -n 3` to 12), the program as it ships on a terminal
// of its own: it either works fully (a stop and the going on after it, a
// resize, the break) or it ends before it touches the terminal, with the
// error report of "Too many files" on the terminal and status 255. Without a
// terminal to show the report, one line on standard error says what the
// start lacks. Never a silent end.

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <string>

#include "support/program_run.hpp"
#include "support/pty_session.hpp"

namespace zolt::testing {
namespace {

using std::chrono::milliseconds;

constexpr std::string_view year_prompt = "Year(1899-2031)? ";
// The restore after the terminal answered only the cursor position, and the
// set-up of an 80 x 25 terminal.
constexpr std::string_view restore =
    "\x1b"
    "7\x1b[r\x1b"
    "8\x1b[?7h\x1b[?1l\x1b>\x1b[?1036l\x1b[?25h\x1b[0 q";
constexpr std::string_view setup = "\x1b[1;24r\x1b[?7l\x1b[?1h\x1b=\x1b[?1036h";

enum class Outcome { WorksFully, ReportsTooManyFiles };

// The year prompt, or the end of the program; nullopt when neither came.
std::optional<Outcome> first_outcome(PtySession& session) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (session.wait_for_text(year_prompt, milliseconds(50))) return Outcome::WorksFully;
        if (session.wait_for_end(milliseconds(0))) return Outcome::ReportsTooManyFiles;
    }
    return std::nullopt;
}

// At the prompt: a stop gives the terminal back and the program takes it
// again (it leads a process group no shell continues, so it goes on at
// once); a resize draws the display for the new size; the break ends it
// with status 0 and the terminal as it was.
void expect_working_fully(PtySession& session) {
    kill(session.pid(), SIGTSTP);
    EXPECT_TRUE(session.wait_for_text(std::string(restore) + std::string(setup))) << "the stop or going on missed";
    session.terminal().resize(60, 20);
    EXPECT_TRUE(session.wait_for_text("\x1b[1;19r")) << "the resize missed";
    session.type("\x03");
    EXPECT_TRUE(session.wait_for_text("Hit any key to return to system"));
    session.type("x");
    const std::optional<ChildEnd> end = session.wait_for_end(std::chrono::seconds(20));
    ASSERT_TRUE(end);
    EXPECT_EQ(end->status, 0) << describe(*end);
    EXPECT_TRUE(session.terminal().settings_unchanged());
}

void expect_report_before_the_terminal_is_touched(PtySession& session) {
    const std::optional<ChildEnd> end = session.wait_for_end(std::chrono::seconds(20));
    ASSERT_TRUE(end);
    EXPECT_EQ(end->status, 255) << describe(*end);
    session.terminal().drain(milliseconds(100));
    const std::string& shown = session.terminal().received();
    EXPECT_NE(shown.find("Too many files in module ZOLT     at address "), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << "the terminal was set up: " << shown;
    EXPECT_TRUE(session.terminal().settings_unchanged());
    EXPECT_EQ(session.error_output(), "");
}

TEST(HandleLimit, TheProgramWorksFullyOrEndsWithTooManyFilesBeforeTouchingTheTerminal) {
    std::string working, reporting;
    for (unsigned long limit = 3; limit <= 12; ++limit) {
        SCOPED_TRACE("ulimit -n " + std::to_string(limit));
        RunOptions options;
        options.handle_limit = limit;
        PtySession session(ZOLT_SHIPPED_EXECUTABLE, false, 80, 25, options);
        const std::optional<Outcome> outcome = first_outcome(session);
        ASSERT_TRUE(outcome) << "neither the year prompt nor an end";
        if (*outcome == Outcome::WorksFully) {
            expect_working_fully(session);
            working += " " + std::to_string(limit);
        } else {
            expect_report_before_the_terminal_is_touched(session);
            reporting += " " + std::to_string(limit);
        }
    }
    // No handle at all beyond the standard ones cannot be enough, and a dozen is.
    EXPECT_EQ(reporting.substr(0, 2), " 3");
    EXPECT_TRUE(working.ends_with(" 12"));
    std::cout << "faults: ulimit -n 3 to 12 at a terminal: \"Too many files\", status 255, the terminal untouched at"
              << reporting << "; works fully (stop, going on, resize, break) at" << working << std::endl;
}

// With standard output a pipe, no terminal shows the report: one line on
// standard error names what the start lacks, and nothing goes to standard
// output.
TEST(HandleLimit, WithoutATerminalOneLineOnStandardErrorSaysWhatTheStartLacks) {
    RunOptions options;
    options.input = StandardInput::of("2024\r");
    options.handle_limit = 3;
    const RunResult run = run_program(ZOLT_SHIPPED_EXECUTABLE, options);
    EXPECT_EQ(run.status, 255) << describe(run);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.error_output, "zolt: Too many files: no free handle for the signals' wake-up\n");
}

}  // namespace
}  // namespace zolt::testing
