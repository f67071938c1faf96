// The terminal going away: SIGHUP and SIGTERM while a line is typed at the
// year prompt, while the display waits at "More:", while a page is being
// printed (the printer's line stopped, so the program is blocked in the
// middle of the page) and while a report waits for its key; and the
// terminal itself hanging up.
//
// The exit status: the program restores the terminal (its modes, the
// scroll region, autowrap and the cursor) and then dies by the same signal,
// so a shell sees 128 + the signal's number (129 for SIGHUP, 143 for
// SIGTERM), as for any program killed by it. It ends promptly, with no key
// awaited and no report written.
//
// A disk file's channel holds up to a block of bytes, but a run to a disk
// file never waits once the file is open (the dialogue's questions all
// come before it), so no signal can find the program waiting with such a
// block held. A FIFO named as the file, and a printer, are sent their bytes
// as they come, and the program does wait on them when their reader stops:
// a signal then ends it promptly, and what the reader got is exactly the
// start of the year.

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/child_process.hpp"
#include "support/expected_calendar.hpp"
#include "support/files.hpp"
#include "support/output_text.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/pty_session.hpp"
#include "support/tmux_session.hpp"
#include "support/transcript.hpp"

namespace zolt::testing {
namespace {

using namespace transcript;

constexpr auto promptly = std::chrono::seconds(5);

enum class Moment { LineInput, MorePause, PrintingAPage, KeyWaitAfterAReport };

struct SignalCase {
    int signal;
    Moment moment;
};

std::string name_of(const SignalCase& c) {
    std::string signal = c.signal == SIGHUP ? "Sighup" : "Sigterm";
    switch (c.moment) {
        case Moment::LineInput: return signal + "DuringLineInput";
        case Moment::MorePause: return signal + "AtTheMorePause";
        case Moment::PrintingAPage: return signal + "WhilePrintingAPage";
        case Moment::KeyWaitAfterAReport: return signal + "AtTheKeyWaitAfterAReport";
    }
    return signal;
}

// Types the dialogue up to `moment` and waits until the program is there.
void bring_to(TmuxSession& terminal, Moment moment, PseudoTerminal& printer) {
    switch (moment) {
        case Moment::LineInput: {
            terminal.type("19");
            auto typed = terminal.wait_for([](const Screen& s) { return s.row(1) == "Year(1899-2031)? 19"; });
            ASSERT_TRUE(typed.ok) << typed.screen.text();
            return;
        }
        case Moment::MorePause: {
            terminal.type("2024\r");
            terminal.type("d\r");
            auto paused = terminal.wait_for(
                [](const Screen& s) { return s.row(2) == title_line(2024, 1) && s.has_row("More:"); });
            ASSERT_TRUE(paused.ok) << paused.screen.text();
            return;
        }
        case Moment::PrintingAPage:
            terminal.type("2024\r");
            terminal.type("p\r");
            terminal.type("1\r");
            ASSERT_TRUE(printer.read_until(1000)) << "the printer received " << printer.received().size() << " bytes";
            printer.stop_output();  // the program's next byte blocks
            return;
        case Moment::KeyWaitAfterAReport: {
            terminal.type("2024\r");
            terminal.type("p\r");
            terminal.type("4\r");  // no such port: "Bad file name"
            auto waiting =
                terminal.wait_for([](const Screen& s) { return s.has_row("Hit any key to return to system"); });
            ASSERT_TRUE(waiting.ok) << waiting.screen.text();
            return;
        }
    }
}

class SignalAtATerminal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalAtATerminal, EndsPromptlyByTheSignalWithTheTerminalRestored) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    const SignalCase& c = GetParam();
    PseudoTerminal printer;
    PaneRun run;
    if (c.moment == Moment::PrintingAPage) {
        run.program = ZOLT_PRINTER_EXECUTABLE;
        run.arguments = {printer.device_path()};
    }
    TmuxSession terminal(run);
    const auto pid = terminal.program_pid();
    ASSERT_TRUE(pid);
    auto asked = terminal.wait_for([](const Screen& s) { return s.row(1) == "Year(1899-2031)?"; });
    ASSERT_TRUE(asked.ok) << asked.screen.text();
    bring_to(terminal, c.moment, printer);
    if (::testing::Test::HasFatalFailure()) return;

    ASSERT_EQ(kill(*pid, c.signal), 0);
    const auto ending = terminal.wait_for_end(promptly);
    ASSERT_TRUE(ending) << "the program did not end within 5 seconds:\n" << terminal.screen().text();
    EXPECT_EQ(ending->status, 128 + c.signal);
    std::cout << "faults: " << name_of(c) << ": shell status " << ending->status << ", terminal settings "
              << (ending->settings_before == ending->settings_after ? "restored" : "changed") << std::endl;
    EXPECT_EQ(terminal.unrestored(*ending), "");
    // The shell may add the signal's name behind the line.
    if (c.moment == Moment::LineInput) {
        EXPECT_EQ(terminal.screen().row(1).rfind("Year(1899-2031)? 19", 0), 0u) << terminal.screen().text();
    }
    if (c.moment == Moment::PrintingAPage) {
        printer.drain(std::chrono::milliseconds(100));
        EXPECT_TRUE(cut_short_year(2024, printer.received()))
            << "the printer received " << printer.received().size() << " bytes, not the year's start";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, SignalAtATerminal,
    ::testing::Values(SignalCase{SIGHUP, Moment::LineInput}, SignalCase{SIGTERM, Moment::LineInput},
                      SignalCase{SIGHUP, Moment::MorePause}, SignalCase{SIGTERM, Moment::MorePause},
                      SignalCase{SIGHUP, Moment::PrintingAPage}, SignalCase{SIGTERM, Moment::PrintingAPage},
                      SignalCase{SIGHUP, Moment::KeyWaitAfterAReport},
                      SignalCase{SIGTERM, Moment::KeyWaitAfterAReport}),
    [](const ::testing::TestParamInfo<SignalCase>& param_info) { return name_of(param_info.param); });

// Without a terminal (as in CI): redirected input that has not ended, so
// the program waits for its next byte at the year prompt or at "More:".
class SignalWithoutATerminal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalWithoutATerminal, EndsPromptlyByTheSignal) {
    const SignalCase& c = GetParam();
    const bool at_the_line = c.moment == Moment::LineInput;
    RunOptions options;
    options.input = StandardInput::of(at_the_line ? "19" : "2024\rd\r");
    ChildProcess zolt(ZOLT_EXECUTABLE, options);
    const std::string shown = at_the_line ? year_prompt : year_prompt + line("2024") + destination_prompt + line("d");
    ASSERT_TRUE(zolt.wait_until_waiting_for_input());
    ASSERT_EQ(kill(zolt.pid(), c.signal), 0);
    const auto end = zolt.wait_for_end(promptly);
    ASSERT_TRUE(end) << "the program did not end within 5 seconds";
    EXPECT_EQ(end->signal, c.signal) << describe(*end);
    EXPECT_EQ(escaped(zolt.output()), escaped(shown));
    EXPECT_EQ(zolt.error_output(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Moments, SignalWithoutATerminal,
    ::testing::Values(SignalCase{SIGHUP, Moment::LineInput}, SignalCase{SIGTERM, Moment::LineInput},
                      SignalCase{SIGHUP, Moment::MorePause}, SignalCase{SIGTERM, Moment::MorePause}),
    [](const ::testing::TestParamInfo<SignalCase>& param_info) { return name_of(param_info.param); });

// A file channel on a FIFO whose reader has stopped reading: the program is
// blocked in the middle of a page, as with a stopped printer, and a signal
// ends it promptly, the bytes already taken being the year's start.
class SignalWhileAFileWaits : public ::testing::TestWithParam<int> {};

TEST_P(SignalWhileAFileWaits, EndsPromptlyByTheSignal) {
    const int signal_number = GetParam();
    TemporaryDirectory directory;
    const auto fifo = directory.path / "PIPE";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETPIPE_SZ, 4096);  // smaller than a year, so the writer waits
    RunOptions options;
    options.input = StandardInput::of("2024\rf\rpipe\r");
    options.working_directory = directory.path;
    ChildProcess zolt(ZOLT_EXECUTABLE, options);
    zolt.close_input();
    // The FIFO full, nobody reading: the program waits to write more.
    ASSERT_TRUE(zolt.wait_until_waiting_for_input());
    ASSERT_EQ(kill(zolt.pid(), signal_number), 0);
    const auto end = zolt.wait_for_end(promptly);
    ASSERT_TRUE(end) << "the program did not end within 5 seconds";
    EXPECT_EQ(end->signal, signal_number) << describe(*end);
    EXPECT_EQ(zolt.error_output(), "");
    std::string taken;
    char buffer[4096];
    for (ssize_t count; (count = read(reader, buffer, sizeof buffer)) > 0;)
        taken.append(buffer, static_cast<std::size_t>(count));
    close(reader);
    EXPECT_GT(taken.size(), 0u);
    EXPECT_TRUE(cut_short_year(2024, taken)) << "the FIFO took " << taken.size() << " bytes, not the year's start";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileAFileWaits, ::testing::Values(SIGHUP, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                             return std::string(param_info.param == SIGHUP ? "Sighup" : "Sigterm");
                         });

// The terminal itself goes away: the program is the session leader of a
// terminal whose far end closes, as when a terminal window running it is
// closed. The kernel sends it SIGHUP, which ends it as above: killed by
// SIGHUP. Started with SIGHUP ignored (as under nohup) it reads the hung-up
// terminal's end as Ctrl-Break: at the prompt it writes "*Break*" and ends
// with status 0; at "More:" the same key continues, each later pause too,
// and the year runs out to the gone terminal, status 0. Either way it never
// hangs or spins.
struct HangUpCase {
    Moment moment;
    bool hangup_ignored;
    ChildEnd end;
};

class TerminalHangsUp : public ::testing::TestWithParam<HangUpCase> {};

TEST_P(TerminalHangsUp, EndsTheProgramPromptly) {
    const HangUpCase& c = GetParam();
    PtySession session(ZOLT_EXECUTABLE, c.hangup_ignored);
    ASSERT_TRUE(session.wait_for_text("Year(1899-2031)? "));
    if (c.moment == Moment::LineInput) {
        session.type("19");
        ASSERT_TRUE(session.wait_for_text("19"));
    } else {
        session.type("2024\r");
        ASSERT_TRUE(session.wait_for_text("(d)isplay, (p)rinter, (f)ile? "));
        session.type("d\r");
        ASSERT_TRUE(session.wait_for_text("More:"));
    }
    session.hang_up();
    const auto end = session.wait_for_end(promptly);
    ASSERT_TRUE(end) << "the program did not end within 5 seconds of the hang-up (state "
                     << process_state(session.pid()) << ")";
    EXPECT_EQ(describe(*end), describe(c.end));
    EXPECT_EQ(session.error_output(), "");
    std::cout << "faults: terminal hung up "
              << (c.moment == Moment::LineInput ? "during line input" : "at the More: pause")
              << (c.hangup_ignored ? " with SIGHUP ignored" : "") << ": " << describe(*end) << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Moments, TerminalHangsUp,
                         ::testing::Values(HangUpCase{Moment::LineInput, false, {std::nullopt, SIGHUP}},
                                           HangUpCase{Moment::MorePause, false, {std::nullopt, SIGHUP}},
                                           HangUpCase{Moment::LineInput, true, {0, 0}},
                                           HangUpCase{Moment::MorePause, true, {0, 0}}),
                         [](const ::testing::TestParamInfo<HangUpCase>& param_info) {
                             return std::string(param_info.param.moment == Moment::LineInput ? "DuringLineInput"
                                                                                             : "AtTheMorePause") +
                                    (param_info.param.hangup_ignored ? "WithSighupIgnored" : "");
                         });

}  // namespace
}  // namespace zolt::testing
