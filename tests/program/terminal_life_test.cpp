// The program in a user's terminal life, in a real terminal (a tmux pane):
// stopped by the shell's job control and brought back with fg, run as a
// batch job in the background, and given keys typed before it was ready.
// The pane runs an interactive bash (or dash), and the test types at it as
// a user.

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "support/expected_calendar.hpp"
#include "support/files.hpp"
#include "support/tmux_session.hpp"

namespace zolt::testing {
namespace {

namespace fs = std::filesystem;

const std::string year_prompt = "Year(1899-2031)? ";
const std::string destination_prompt = "(d)isplay, (p)rinter, (f)ile? ";
const std::string file_prompt = "Filename.ext? ";

// Whether a row holds the text (a prompt's trailing blank counts as shown).
bool shows(const Screen& s, const std::string& text) {
    const std::string wanted = trimmed(text);
    for (const std::string& row : s.rows)
        if (row.find(wanted) != std::string::npos) return true;
    return false;
}

class TerminalLife : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
        if (program_on_path(shell()).empty()) GTEST_SKIP() << shell() << " is not installed";
        PaneRun run;
        run.interactive_shell = true;
        run.shell = shell();
        run.directory = directory_.path;
        session_ = std::make_unique<TmuxSession>(run);
        expect_screen([](const Screen& s) { return s.row(s.cursor_row) == "$"; }, "the shell's prompt");
    }

    // A command typed at the shell, as a user types it.
    void command(const std::string& line) {
        session_->type(line);
        session_->send_keys({"Enter"});
    }
    // The shell's `stty -g`, once the shell has written it.
    std::string shell_settings(const std::string& name) {
        const fs::path file = directory_.path / name;
        command("stty -g > " + name + ".part && mv " + name + ".part " + name);
        for (int i = 0; i < 500 && !fs::exists(file); ++i) pause(20);
        return fs::exists(file) ? read_file(file) : std::string("(not written)");
    }
    Screen expect_screen(const std::function<bool(const Screen&)>& ready, const std::string& what) {
        auto seen = session_->wait_for(ready);
        EXPECT_TRUE(seen.ok) << what << ", but the screen is:\n" << seen.screen.text();
        return seen.screen;
    }
    static void pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
    // The calendar of `year` in the file `name`, once the program has written it all.
    void expect_year_file(const std::string& name, int year) {
        const fs::path file = directory_.path / name;
        const std::string expected = year_bytes(year);
        for (int i = 0; i < 500 && !(fs::exists(file) && read_file(file) == expected); ++i) pause(20);
        ASSERT_TRUE(fs::exists(file)) << name << " was not written";
        EXPECT_TRUE(read_file(file) == expected) << name << " does not hold the calendar of " << year;
    }

    // The shell's long line wraps onto a second row: autowrap is on and no
    // scroll region is left.
    void expect_autowrap_on(char echoed = 'w') {
        const std::string long_line(100, echoed);
        command("echo " + long_line);
        expect_screen(
            [&](const Screen& s) {
                for (int row = 1; row < static_cast<int>(s.rows.size()); ++row)
                    if (s.row(row) == long_line.substr(0, 80) && s.row(row + 1) == long_line.substr(80)) return true;
                return false;
            },
            "the 100-character line wrapped onto a second row (autowrap on, no scroll region)");
    }

    // The program stopped: the shell reports it, its terminal settings as
    // `before` and autowrap on; then fg, and the program has the terminal
    // again. `echoed`: the character of the shell's long line.
    void expect_stopped_then_brought_back(const std::string& before, char echoed = 'w') {
        expect_screen([](const Screen& s) { return shows(s, "Stopped") && s.row(s.cursor_row) == "$"; },
                      "the shell's report of the stop and its prompt");
        EXPECT_EQ(shell_settings(std::string("stopped-") + echoed), before)
            << "the shell's terminal settings while the program is stopped";
        expect_autowrap_on(echoed);
        command("fg");
        EXPECT_TRUE(session_->wait_until_reading_keys()) << "the program did not take the terminal again";
    }

    virtual std::string shell() const { return "bash"; }

    TemporaryDirectory directory_;
    std::unique_ptr<TmuxSession> session_;
};

// Stopped from outside while a year is half typed, the program gives the
// shell its terminal back as it found it (settings, autowrap, scroll region,
// cursor); after fg it has its keys in raw mode again, and the half-typed
// year is still being edited. So at a second stop after fg, and under dash
// as under bash: bash puts its own settings back when a job stops, dash
// shows the terminal as the program left it.
class StoppedAndBroughtBack : public TerminalLife, public ::testing::WithParamInterface<const char*> {
  protected:
    std::string shell() const override { return GetParam(); }
};

TEST_P(StoppedAndBroughtBack, WithFgTwice) {
    const std::string before = shell_settings("before");
    command(session_->program_command());
    expect_screen([](const Screen& s) { return shows(s, year_prompt); }, "the year prompt");
    ASSERT_TRUE(session_->wait_until_reading_keys());
    session_->type("20");
    expect_screen([](const Screen& s) { return shows(s, year_prompt + "20"); }, "the half-typed year");
    const std::optional<pid_t> pid = session_->program_pid();
    ASSERT_TRUE(pid);

    // A second stop after fg finds the stop handled again.
    for (const char echoed : {'w', 'x'}) {
        SCOPED_TRACE(echoed == 'w' ? "the first stop" : "the second stop");
        kill(*pid, SIGTSTP);
        expect_stopped_then_brought_back(before, echoed);
        expect_screen([](const Screen& s) { return s.row(s.cursor_row).ends_with(year_prompt + "20"); },
                      "the prompt and the half-typed year drawn again, the cursor after it");
    }
    session_->type("24");
    session_->send_keys({"Enter"});
    expect_screen([](const Screen& s) { return shows(s, destination_prompt); }, "the destination prompt");
    session_->type("f");
    session_->send_keys({"Enter"});
    expect_screen([](const Screen& s) { return shows(s, file_prompt); }, "the file name prompt");
    session_->type("year.txt");
    session_->send_keys({"Enter"});
    expect_year_file("YEAR.TXT", 2024);
    expect_screen([](const Screen& s) { return s.row(s.cursor_row) == "$"; }, "the shell's prompt after the run");
    EXPECT_EQ(shell_settings("after"), before) << "the settings after the run";
}

INSTANTIATE_TEST_SUITE_P(Shells, StoppedAndBroughtBack, ::testing::Values("bash", "dash"),
                         [](const ::testing::TestParamInfo<const char*>& param_info) {
                             return std::string(param_info.param);
                         });

// Run in the background with its answers from a file and its output to
// another, the program never touches the terminal: it is not stopped for
// tty output (even with tostop), and it finishes on its own.
TEST_F(TerminalLife, ABatchRunInTheBackgroundFinishes) {
    write_file(directory_.path / "answers", "2024\rf\rbatch.txt\r");
    command("stty tostop");
    const std::string before = shell_settings("before");
    command("(" + session_->program_command() + " < answers > out; echo $? > status) &");
    expect_year_file("BATCH.TXT", 2024);
    const fs::path status = directory_.path / "status";
    for (int i = 0; i < 500 && !(fs::exists(status) && read_file(status).ends_with("\n")); ++i) pause(20);
    ASSERT_TRUE(fs::exists(status)) << "the batch job did not end:\n" << session_->screen().text();
    EXPECT_EQ(read_file(status), "0\n");
    command("jobs; echo jobs listed");
    const Screen seen =
        expect_screen([](const Screen& s) { return shows(s, "jobs listed"); }, "the shell's list of jobs");
    EXPECT_FALSE(shows(seen, "Stopped")) << seen.text();
    EXPECT_EQ(shell_settings("after"), before);
    EXPECT_EQ(read_file(directory_.path / "out"),
              year_prompt + "2024\r\n" + destination_prompt + "f\r\n" + file_prompt + "batch.txt\r\n");
}

// Keys typed while the shell still had the terminal (during `sleep 1`)
// reach the program once it is ready: the Enter typed then, which the
// terminal turned into a line feed, still ends the line.
TEST_F(TerminalLife, KeysTypedBeforeTheProgramIsReady) {
    command("sleep 1; " + session_->program_command());
    session_->type("2024");
    session_->send_keys({"Enter"});
    const Screen seen = expect_screen([](const Screen& s) { return shows(s, destination_prompt); },
                                      "the destination prompt after the year typed ahead");
    EXPECT_TRUE(shows(seen, year_prompt + "2024")) << seen.text();
    session_->send_keys({"C-c"});
    expect_screen([](const Screen& s) { return shows(s, "Hit any key"); }, "the key request after the break");
    // Keys typed during the short pause before the key wait are dropped, so
    // a key is typed until the shell's prompt is back.
    bool ended = false;
    for (int i = 0; i < 50 && !ended; ++i) {
        session_->send_keys({"x"});
        pause(200);
        const Screen now = session_->screen();
        ended = now.row(now.cursor_row).starts_with("$");
    }
    EXPECT_TRUE(ended) << session_->screen().text();
}

// ---- Standard input redirected and standard output the terminal: the
// keyboard is not read, so the terminal's signal keys work as the shell had
// them and act on the whole pipeline, as for any program.

struct Pipeline {
    const char* name;
    std::string before;  // shell text before the program's command
    std::string after;   // and after it
};

void PrintTo(const Pipeline& p, std::ostream* os) { *os << p.name; }

class SignalKeys : public TerminalLife, public ::testing::WithParamInterface<Pipeline> {
  protected:
    // The pipeline typed at the shell (no core files); the program's prompt
    // shown and the terminal taken.
    void start_pipeline() {
        command("ulimit -c 0");
        command(GetParam().before + session_->program_command() + GetParam().after);
        expect_screen([](const Screen& s) { return shows(s, year_prompt) || shows(s, "Redo from start"); },
                      "the program's prompt");
        ASSERT_TRUE(session_->wait_until_reading_keys());
    }
    // Once `shown` is on the screen: the status of the pipeline, which is
    // the program's, as the shell tells it.
    void expect_end(const std::string& shown, int status) {
        expect_screen([&](const Screen& s) { return shows(s, shown); }, "\"" + shown + "\"");
        command("echo status=$?");
        const std::string told = "status=" + std::to_string(status);
        expect_screen([&](const Screen& s) { return s.has_row(told) && s.row(s.cursor_row) == "$"; },
                      "\"" + told + "\" and the shell's prompt");
    }
};

// Ctrl-C ends the program as its break does: "*Break*" at the cursor and
// status 0, the terminal as it was; also when what writes its input goes on
// (it ignores SIGINT), and when that input never ends.
TEST_P(SignalKeys, CtrlCIsTheBreak) {
    const std::string before = shell_settings("before");
    start_pipeline();
    session_->send_keys({"C-c"});
    expect_end("*Break*", 0);
    EXPECT_EQ(shell_settings("after"), before);
}

// Ctrl-\ ends it by SIGQUIT, with the terminal restored.
TEST_P(SignalKeys, CtrlBackslashEndsItBySigquit) {
    const std::string before = shell_settings("before");
    start_pipeline();
    session_->send_keys({"C-\\"});
    expect_end("Quit", 128 + SIGQUIT);
    EXPECT_EQ(shell_settings("after"), before);
    expect_autowrap_on();
}

// Ctrl-Z stops it with the terminal as the shell had it; fg brings it back
// as at a prompt, the terminal taken again and the display drawn again from
// the program's screen, and Ctrl-C then ends it.
TEST_P(SignalKeys, CtrlZStopsItAndFgBringsItBack) {
    const std::string before = shell_settings("before");
    start_pipeline();
    session_->send_keys({"C-z"});
    expect_stopped_then_brought_back(before);
    expect_screen([](const Screen& s) { return !shows(s, "Stopped") && !shows(s, "wwww"); },
                  "the program's screen drawn again over the shell's lines");
    session_->send_keys({"C-c"});
    expect_end("*Break*", 0);
    EXPECT_EQ(shell_settings("after"), before);
}

INSTANTIATE_TEST_SUITE_P(Pipelines, SignalKeys,
                         ::testing::Values(Pipeline{"SleepPipedIn", "sleep 100 | ", ""},
                                           Pipeline{"WriterIgnoringSigint", "(trap '' INT; exec yes abc) | ", ""},
                                           Pipeline{"EndlessFile", "", " < /dev/zero"}),
                         [](const ::testing::TestParamInfo<Pipeline>& p) { return std::string(p.param.name); });

// ---- A resize: the program alone in a pane that is resized, as a user
// resizes a terminal window.

class Resized : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
        PaneRun run;
        run.directory = directory_.path;
        session_ = std::make_unique<TmuxSession>(run);
        ASSERT_TRUE(session_->wait_until_reading_keys());
    }
    Screen expect_screen(const std::function<bool(const Screen&)>& ready, const std::string& what) {
        auto seen = session_->wait_for(ready);
        EXPECT_TRUE(seen.ok) << what << ", but the screen is:\n" << seen.screen.text();
        return seen.screen;
    }
    void expect_restored_end(int status) {
        const auto ending = session_->wait_for_end();
        ASSERT_TRUE(ending) << "the program did not end:\n" << session_->screen().text();
        EXPECT_EQ(ending->status, status);
        EXPECT_EQ(session_->unrestored(*ending), "");
    }

    virtual std::string shell() const { return "bash"; }

    TemporaryDirectory directory_;
    std::unique_ptr<TmuxSession> session_;
};

// A year typed with 96 blanks after it wraps onto row 2 at 80 columns; at 60
// x 15 it is drawn again from its start, 43 characters behind the prompt and
// 57 on row 2, and the line end and the next prompt follow the new width.
TEST_F(Resized, AtAPromptWithAWrappedLine) {
    const std::string line = "2024" + std::string(96, ' ');
    session_->type(line);
    expect_screen([](const Screen& s) { return s.cursor_row == 2 && s.cursor_column == 38; },
                  "the line wrapped onto row 2");
    session_->resize(60, 15);
    Screen seen = expect_screen([](const Screen& s) { return s.cursor_row == 2 && s.cursor_column == 58; },
                                "the cursor after the line drawn again at 60 columns");
    EXPECT_EQ(seen.row(1), "Year(1899-2031)? 2024");
    EXPECT_EQ(seen.row(2), "");  // blanks
    EXPECT_EQ(seen.rows.size(), 15u);
    session_->send_keys({"Enter"});
    seen = expect_screen([](const Screen& s) { return s.row(3) == trimmed(destination_prompt); },
                         "the destination prompt on row 3");
    EXPECT_EQ(seen.cursor_column, static_cast<int>(destination_prompt.size()) + 1);
    session_->send_keys({"C-c"});
    expect_screen([](const Screen& s) { return s.row(4) == "Hit any key to return to system"; }, "the key request");
    for (int i = 0; i < 50 && !session_->wait_for_end(std::chrono::milliseconds(200)); ++i) session_->send_keys({"x"});
    expect_restored_end(0);
}

// Shrunk to 60 x 15 at "More:", the page keeps its top rows cut at column 60
// and scrolls up so that "More:" is on row 14, the window's last row; the
// next month is drawn for 60 x 15: its 71-character lines wrap, the window
// scrolls, and "More:" is on row 14 again.
TEST_F(Resized, AtMore) {
    session_->type("2024");
    session_->send_keys({"Enter"});
    session_->type("d");
    session_->send_keys({"Enter"});
    const std::vector<std::string> january = page_lines(2024, 1, Medium::Display);
    expect_screen([&](const Screen& s) { return s.row(static_cast<int>(january.size())) == "More:"; },
                  "January's page and \"More:\"");
    const int more_row = static_cast<int>(january.size());
    session_->resize(60, 15);
    Screen seen = expect_screen([](const Screen& s) { return s.rows.size() == 15 && s.row(14) == "More:"; },
                                "\"More:\" on row 14 after the shrink");
    EXPECT_EQ(seen.cursor_row, 14);
    EXPECT_EQ(seen.cursor_column, 6);
    for (int row = 1; row < 14; ++row)
        EXPECT_EQ(seen.row(row), trimmed(january[static_cast<std::size_t>(row + more_row - 14 - 1)].substr(0, 60)))
            << "row " << row;
    EXPECT_EQ(seen.row(15), "");

    session_->send_keys({"x"});
    seen = expect_screen(
        [](const Screen& s) { return s.row(14) == "More:" && s.row(1).find("Feburary") == std::string::npos; },
        "February drawn for 60 x 15, \"More:\" on row 14");
    // The page's last rule line, 71 characters, wrapped at 60 above "More:".
    const std::vector<std::string> february = page_lines(2024, 2, Medium::Display);
    const std::string& rule = february[february.size() - 2];
    EXPECT_EQ(seen.row(12), rule.substr(0, 60));
    EXPECT_EQ(seen.row(13), trimmed(rule.substr(60)));
    session_->send_keys(std::vector<std::string>(11, "x"));  // the pauses after February to December
    expect_restored_end(0);
}

}  // namespace
}  // namespace zolt::testing
