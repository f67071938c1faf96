// Closed standard input (<&-) and closed standard output (>&-) behave as
// the redirected cases do: a closed input is an input at its end, a closed
// output (or one nobody reads) takes the console's text and loses it. Whatever the program opens
// later (the terminal, the output file) may take the lowest free descriptor
// and so a closed standard one; none of that may change what goes where.

#include <gtest/gtest.h>

#include "support/child_process.hpp"
#include "support/expected_calendar.hpp"
#include "support/files.hpp"
#include "support/output_text.hpp"
#include "support/program_run.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/tmux_session.hpp"
#include "support/transcript.hpp"

namespace zolt::testing {
namespace {

using namespace transcript;

TEST(ClosedStreams, ClosedInputAtTheYearPromptIsInputPastEndOfFile) {
    RunOptions options;
    options.input = StandardInput::closed();
    const RunResult result = run_zolt(options);
    EXPECT_EQ(result.status, 255) << describe(result);
    EXPECT_EQ(escaped(mask_addresses(result.output)), escaped(year_prompt + report("Input past end of file")));
    EXPECT_EQ(result.error_output, "");
}

struct ClosedOutputRun {
    TemporaryDirectory directory;
    std::optional<ChildEnd> end;
    std::string errors;
};

void run_with_output_closed(ClosedOutputRun& run, bool input_closed, std::optional<unsigned long> limit) {
    RunOptions options;
    options.input = input_closed ? StandardInput::closed() : StandardInput::of("2024\rf\rname\r");
    options.output = StandardOutput::Closed;
    options.working_directory = run.directory.path;
    options.file_size_limit = limit;
    ChildProcess zolt(ZOLT_EXECUTABLE, options);
    zolt.close_input();
    run.end = zolt.wait_for_end();
    run.errors = zolt.error_output();
}

// The output file may be opened as descriptor 1: the prompts held for
// standard output must not land in it.
TEST(ClosedStreams, ClosedOutputStillWritesTheYearToAFile) {
    ClosedOutputRun run;
    run_with_output_closed(run, false, std::nullopt);
    ASSERT_TRUE(run.end) << "the program hangs";
    EXPECT_EQ(run.end->status, 0) << describe(*run.end);
    EXPECT_EQ(run.errors, "");
    ASSERT_EQ(directory_names(run.directory.path), std::vector<std::string>{"NAME"});
    EXPECT_TRUE(read_file(run.directory.path / "NAME") == year_bytes(2024)) << "the file is not the year";
}

// The printer's device may be opened as descriptor 1 too: it must receive
// the year and nothing of the dialogue.
TEST(ClosedStreams, ClosedOutputStillPrintsOnlyTheYear) {
    PseudoTerminal printer;
    RunOptions options;
    options.arguments = {printer.device_path()};
    options.input = StandardInput::of("2024\rp\r1\r");
    options.output = StandardOutput::Closed;
    ChildProcess zolt(ZOLT_PRINTER_EXECUTABLE, options);
    zolt.close_input();
    const std::string year = year_bytes(2024);
    EXPECT_TRUE(printer.read_until(year.size()));
    const auto end = zolt.wait_for_end();
    ASSERT_TRUE(end) << "the program hangs";
    EXPECT_EQ(end->status, 0) << describe(*end);
    EXPECT_EQ(zolt.error_output(), "");
    printer.drain(std::chrono::milliseconds(100));
    EXPECT_TRUE(printer.received() == year) << "the printer received " << printer.received().size() << " bytes";
}

// The report of a full disk goes to the closed output, never into the file.
TEST(ClosedStreams, ClosedOutputAndAFullDiskLeaveOnlyCalendarBytesInTheFile) {
    ClosedOutputRun run;
    run_with_output_closed(run, false, 4096);
    ASSERT_TRUE(run.end) << "the program hangs";
    EXPECT_EQ(run.end->status, 255) << describe(*run.end);
    EXPECT_EQ(run.errors, "");
    EXPECT_TRUE(read_file(run.directory.path / "NAME") == year_bytes(2024).substr(0, 4096))
        << "the file holds more than the calendar's first blocks";
}

// A standard output whose reader has gone (as in "zolt | true") refuses
// every write; the program goes on without it.
TEST(ClosedStreams, OutputNobodyReadsStillWritesTheYearOrReportsTheEnd) {
    for (const bool whole_dialogue : {true, false}) {
        TemporaryDirectory directory;
        RunOptions options;
        options.input = StandardInput::of(whole_dialogue ? "2024\rf\rname\r" : "2024\rf\r");
        options.output = StandardOutput::Unread;
        options.working_directory = directory.path;
        ChildProcess zolt(ZOLT_EXECUTABLE, options);
        zolt.close_input();
        const auto end = zolt.wait_for_end();
        ASSERT_TRUE(end) << "the program hangs";
        EXPECT_EQ(zolt.error_output(), "");
        if (whole_dialogue) {
            EXPECT_EQ(end->status, 0) << describe(*end);
            EXPECT_TRUE(read_file(directory.path / "NAME") == year_bytes(2024)) << "the file is not the year";
        } else {
            EXPECT_EQ(end->status, 255) << describe(*end);  // input past its end at the file name
        }
    }
}

TEST(ClosedStreams, BothClosedIsInputPastEndOfFile) {
    ClosedOutputRun run;
    run_with_output_closed(run, true, std::nullopt);
    ASSERT_TRUE(run.end) << "the program hangs";
    EXPECT_EQ(run.end->status, 255) << describe(*run.end);
    EXPECT_EQ(run.errors, "");
    EXPECT_TRUE(directory_names(run.directory.path).empty());
}

// At a terminal, with standard input closed: the terminal the program opens
// for its display must not become its standard input. The input is at its
// end, so the year prompt reports it on the terminal (standard output is
// the console) and, standard input not being the console, awaits no key.
TEST(ClosedStreams, ClosedInputAtATerminalIsInputPastEndOfFile) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    PaneRun run;
    run.redirections = "<&-";
    TmuxSession terminal(run);
    const auto ending = terminal.wait_for_end(std::chrono::seconds(10));
    const Screen screen = terminal.screen();
    if (!ending) {
        terminal.type("\r");  // let a program that waits for a key go
        ADD_FAILURE() << "the program waits instead of ending at its input's end:\n" << screen.text();
        return;
    }
    EXPECT_EQ(ending->status, 255);
    EXPECT_EQ(screen.row(1), "Year(1899-2031)?");
    EXPECT_EQ(mask_addresses(screen.row(2)), "Input past end of file in module ZOLT     at address XXXX:XXXX")
        << screen.text();
    EXPECT_EQ(terminal.unrestored(*ending), "");
}

// At a terminal, with standard output closed: the prompts go to the closed
// output and are lost, the typed lines show on the display, the calendar on
// "scrn:" shows on the display, and the keys come from the terminal.
TEST(ClosedStreams, ClosedOutputAtATerminalShowsTheCalendarButNotThePrompts) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    PaneRun run;
    run.redirections = ">&-";
    TmuxSession terminal(run);
    ASSERT_TRUE(terminal.program_pid());
    terminal.type("2024");
    auto typed = terminal.wait_for([](const Screen& s) { return s.text().find("2024") != std::string::npos; });
    ASSERT_TRUE(typed.ok) << typed.screen.text();
    EXPECT_EQ(typed.screen.text().find("Year(1899-2031)"), std::string::npos)
        << "the year prompt went to the display, not to the closed output:\n"
        << typed.screen.text();
    terminal.type("\r");
    terminal.type("d\r");
    for (int month = 1; month <= 12; ++month) {
        const std::string title = title_line(2024, month);
        auto page = terminal.wait_for([&](const Screen& s) { return s.row(2) == title && s.has_row("More:"); });
        ASSERT_TRUE(page.ok) << "month " << month << ":\n" << page.screen.text();
        terminal.type(" ");
    }
    const auto ending = terminal.wait_for_end();
    ASSERT_TRUE(ending) << terminal.screen().text();
    EXPECT_EQ(ending->status, 0);
    EXPECT_EQ(terminal.unrestored(*ending), "");
}

}  // namespace
}  // namespace zolt::testing
