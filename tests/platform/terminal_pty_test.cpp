// The Linux host on a real pseudo-terminal: a child process takes the
// terminal's slave side as its controlling terminal and runs the host; the
// test plays the terminal on the master side.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>

#include "platform/linux/linux_host.hpp"
#include "support/pseudo_terminal.hpp"

namespace zolt::platform {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto time_limit = std::chrono::seconds(10);

std::string modes_text(const termios& m) {
    std::string text = std::to_string(m.c_iflag) + " " + std::to_string(m.c_oflag) + " " + std::to_string(m.c_cflag) +
                       " " + std::to_string(m.c_lflag) + " " + std::to_string(cfgetispeed(&m)) + " " +
                       std::to_string(cfgetospeed(&m));
    for (cc_t c : m.c_cc) text += " " + std::to_string(c);
    return text;
}

class PseudoTerminal : public ::testing::Test {
  protected:
    ~PseudoTerminal() override {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }

    // Runs the host in a child whose controlling terminal is the slave side
    // (unless `controlling` is false); `arrange` then gives the child its
    // handles (by default standard input and output on the terminal, which
    // the host opens itself), and `body` ends with the host's process exit.
    void start(const std::function<void(Host&)>& body, const std::function<void(int)>& arrange = on_the_terminal,
               bool controlling = true) {
        child = fork();
        ASSERT_GE(child, 0);
        if (child > 0) return;
        terminal.hang_up();  // the child's copies of the test's ends
        setsid();
        const int tty = ::open(terminal.device_path().c_str(), O_RDWR | (controlling ? 0 : O_NOCTTY));
        if (controlling) ioctl(tty, TIOCSCTTY, 0);
        arrange(tty);
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        LinuxHost linux_host;
        body(linux_host.host());
        _exit(99);  // the body did not end the process
    }

    // Reads what the child shows until `text` has come; false at the time limit.
    bool read_until(std::string_view text) {
        const auto deadline = Clock::now() + time_limit;
        while (output().find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            terminal.read(4096, left);
        }
        return true;
    }

    void type(std::string_view bytes) { terminal.type(bytes); }

    static void on_the_terminal(int tty) {
        dup2(tty, 0);
        dup2(tty, 1);
        ::close(tty);
    }

    // The child's wait status, reading its output meanwhile; -1 at the time limit.
    int wait_for_end() {
        const auto deadline = Clock::now() + time_limit;
        while (Clock::now() < deadline) {
            int status;
            if (waitpid(child, &status, WNOHANG) == child) {
                child = -1;
                terminal.drain(std::chrono::milliseconds(0));
                return status;
            }
            terminal.read(4096, std::chrono::milliseconds(20));
        }
        return -1;
    }

    // All the child has shown.
    const std::string& output() const { return terminal.received(); }

    std::string modes_now() const { return modes_text(terminal.settings()); }

    bool raw_now() const {
        const termios now = terminal.settings();
        return (now.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 && (now.c_iflag & (IXON | ICRNL)) == 0 &&
               now.c_cc[VMIN] == 0 && now.c_cc[VTIME] == 0;
    }

    testing::PseudoTerminal terminal{testing::PseudoTerminal::Mode::AsOpened, 100, 30};
    const termios before = terminal.settings();
    pid_t child = -1;
};

// In the child: the first failed check gives the exit status.
struct Checks {
    int status = 0;
    void expect(bool ok, int code) {
        if (!ok && status == 0) status = code;
    }
};

// The questions at start: the cursor style, Alt's mode, the cursor position.
constexpr std::string_view questions = "\x1bP$q q\x1b\\\x1b[?1036$p\x1b[6n";
// The set-up of the first flush on a 30-row terminal.
constexpr std::string_view setup = "\x1b[1;29r\x1b[?7l\x1b[?1h\x1b=\x1b[?1036h";
// The restore when the terminal answered nothing but the cursor position.
constexpr std::string_view restore =
    "\x1b"
    "7\x1b[r\x1b"
    "8\x1b[?7h\x1b[?1l\x1b>\x1b[?1036l\x1b[?25h\x1b[0 q";

TEST_F(PseudoTerminal, RawForTheWholeRunAndRestoredExactlyAtTheEnd) {
    start([](Host& host) {
        Checks checks;
        Display& d = host.display;
        Keyboard& k = host.keyboard;
        const std::optional<Position> start = d.start_cursor();
        checks.expect(start && start->row == 7 && start->column == 12, 10);
        checks.expect(d.columns() == 100 && d.rows() == 30, 11);
        checks.expect(k.poll() == Key{'x', 0}, 12);  // typed while the position was asked
        checks.expect(!k.poll(), 13);
        d.write_cells(7, 12, "\x01");
        d.move_cursor(7, 13);
        d.set_cursor(true, CursorShape::Block);
        d.flush();
        const Key keys[] = {{3, 46}, {26, 44}, {28, 43}, {17, 16}, {19, 31}, {13, 28}, {0, 75}, {27, 1}};
        for (int i = 0; i < 8; ++i) checks.expect(k.wait() == keys[i], 20 + i);
        d.write_cells(1, 1, "E");  // the lone Esc came alone, after its wait
        d.flush();
        checks.expect(k.wait() == Key{130, 0}, 30);
        d.set_cursor(false, CursorShape::Underline);
        d.move_cursor(9, 101);
        host.process.exit(checks.status);
    });
    ASSERT_TRUE(read_until(questions));
    type("x\x1b[7;12R");
    ASSERT_TRUE(read_until("☺"));
    EXPECT_TRUE(raw_now());
    EXPECT_EQ(output(), std::string(questions) + std::string(setup) + "\x1b[7;12H☺\x1b[2 q");
    // Ctrl-C, Ctrl-Z and Ctrl-\ are keys, not signals; Ctrl-Q and Ctrl-S no flow control; Enter stays 13.
    type("\x03\x1a\x1c\x11\x13\r\x1b[D\x1b");
    ASSERT_TRUE(read_until("E"));
    type("\xc3\xa9");
    const int status = wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(modes_now(), modes_text(before));
    // The cursor where the model has it (beyond the last column: on it), then the restore.
    const std::string tail = "\x1b[?25l\x1b[4 q\x1b[9;100H" + std::string(restore);
    ASSERT_GE(output().size(), tail.size());
    EXPECT_EQ(output().substr(output().size() - tail.size()), tail);
}

class EndedBySignal : public PseudoTerminal, public ::testing::WithParamInterface<int> {};

TEST_P(EndedBySignal, RestoresTheTerminalAndEndsByTheSignal) {
    start([](Host& host) {
        // No answer to the position request: the start cursor is unknown.
        host.display.write_cells(1, 1, host.display.start_cursor() ? "W" : "R");
        host.display.flush();
        // An ending signal ends the wait, as the program's own end does.
        try {
            host.keyboard.wait();
        } catch (const Terminated& terminated) {
            host.process.end_by_signal(terminated.signal_number);
        }
        host.process.exit(98);
    });
    ASSERT_TRUE(read_until(questions));
    ASSERT_TRUE(read_until("R"));
    EXPECT_TRUE(raw_now());
    kill(child, GetParam());
    const int status = wait_for_end();
    if (GetParam() == SIGSEGV && WIFEXITED(status))
        EXPECT_NE(WEXITSTATUS(status), 0);  // a sanitizer's own handler had the signal first
    else
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << status;
    EXPECT_EQ(modes_now(), modes_text(before));
    EXPECT_NE(output().find(restore), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedBySignal, ::testing::Values(SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                             return std::string(sigabbrev_np(param_info.param));
                         });

// A batch run (neither standard handle on the terminal, maybe in the
// background) leaves the terminal alone: no raw mode, no question, nothing
// read or written; the display is a model, and a wait gives Ctrl-Break.
class BatchRun : public PseudoTerminal, public ::testing::WithParamInterface<const char*> {};

TEST_P(BatchRun, LeavesTheTerminalAlone) {
    const std::string handles = GetParam();
    start(
        [](Host& host) {
            Checks checks;
            checks.expect(!host.streams.output_is_console(), 10);
            checks.expect(!host.streams.input_is_console(), 11);
            checks.expect(!host.display.start_cursor(), 12);
            host.display.write_cells(1, 1, "x");
            host.display.bell();
            host.display.flush();
            checks.expect(host.keyboard.wait() == Key{0, 0}, 13);
            host.streams.write("lost");
            host.process.exit(checks.status);
        },
        [handles](int tty) {
            ::close(tty);
            ::close(0);
            ::close(1);
            if (handles == "null") {
                ::open("/dev/null", O_RDONLY);
                ::open("/dev/null", O_WRONLY);
            }
        });
    type("typed ahead");
    const int status = wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The echo comes from the terminal itself, in its own time.
    EXPECT_TRUE(read_until("typed ahead")) << output();
    EXPECT_EQ(output(), "typed ahead") << "only the terminal's own echo";
    EXPECT_EQ(modes_now(), modes_text(before));
}

INSTANTIATE_TEST_SUITE_P(Handles, BatchRun, ::testing::Values("closed", "null"));

// Keys typed before the program took the terminal went through its cooked
// modes, which turned Enter into a line feed: among them a line feed is
// Enter; typed afterwards it is Ctrl-J (Ctrl-Enter).
TEST_F(PseudoTerminal, ALineFeedTypedAheadIsEnter) {
    type("20\r");
    start([](Host& host) {
        Checks checks;
        const Key keys[] = {{'2', 0}, {'0', 0}, {13, 28}, {10, 28}};
        for (int i = 0; i < 4; ++i) checks.expect(host.keyboard.wait() == keys[i], 10 + i);
        host.process.exit(checks.status);
    });
    ASSERT_TRUE(read_until(questions));  // asked once the waiting bytes are counted
    type("\x1b[1;1R\n");
    const int status = wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Without a controlling terminal to open (a sandbox), the terminal standard
// output is on is the console.
TEST_F(PseudoTerminal, WithoutAControllingTerminalTheStandardOneIsUsed) {
    start(
        [](Host& host) {
            Checks checks;
            checks.expect(host.streams.output_is_console(), 10);
            checks.expect(host.streams.input_is_console(), 11);
            checks.expect(host.display.start_cursor() == Position{3, 4}, 12);
            checks.expect(host.keyboard.wait() == Key{'y', 0}, 13);
            host.process.exit(checks.status);
        },
        on_the_terminal, false);
    ASSERT_TRUE(read_until(questions));
    EXPECT_TRUE(raw_now());
    type("\x1b[3;4Ry");
    const int status = wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(modes_now(), modes_text(before));
}

// The cursor style and Alt's mode as the terminal reported them come back at
// the end, a style that the cursor style sequence does not define as the
// default style; the answers are no keys.
struct Answers {
    const char* name;
    std::string answers;
    std::string restore;  // after the region, autowrap and keypad
};

void PrintTo(const Answers& a, std::ostream* os) { *os << a.name; }

class AnsweredTerminal : public PseudoTerminal, public ::testing::WithParamInterface<Answers> {};

TEST_P(AnsweredTerminal, GetsItsCursorStyleAndAltModeBack) {
    start([](Host& host) {
        Checks checks;
        checks.expect(host.display.start_cursor() == Position{2, 2}, 10);
        checks.expect(host.keyboard.wait() == Key{'z', 0}, 11);
        host.display.set_cursor(true, CursorShape::Block);
        host.process.exit(checks.status);
    });
    ASSERT_TRUE(read_until(questions));
    type(GetParam().answers + "\x1b[2;2Rz");
    const int status = wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string tail = "\x1b[?7h\x1b[?1l\x1b>" + GetParam().restore;
    ASSERT_GE(output().size(), tail.size());
    EXPECT_EQ(output().substr(output().size() - tail.size()), tail);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AnsweredTerminal,
    ::testing::Values(
        Answers{"steady block, alt off", "\x1bP1$r2 q\x1b\\\x1b[?1036;2$y", "\x1b[?1036l\x1b[?25h\x1b[2 q"},
        Answers{"steady bar, alt on", "\x1bP1$r6 q\x1b\\\x1b[?1036;1$y", "\x1b[?25h\x1b[6 q"},
        Answers{"default style, alt always on", "\x1bP1$r q\x1b\\\x1b[?1036;3$y", "\x1b[?25h\x1b[ q"},
        Answers{"style not known, mode not known", "\x1bP0$r\x1b\\\x1b[?1036;0$y", "\x1b[?1036l\x1b[?25h\x1b[0 q"},
        // Only the styles the sequence defines, 0 to 6, are sent back.
        Answers{"style 7, alt on", "\x1bP1$r7 q\x1b\\\x1b[?1036;1$y", "\x1b[?25h\x1b[0 q"},
        Answers{"style 99999, alt on", "\x1bP1$r99999 q\x1b\\\x1b[?1036;1$y", "\x1b[?25h\x1b[0 q"}),
    [](const ::testing::TestParamInfo<Answers>& answers) {
        std::string name;
        for (const char c : std::string(answers.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// A stop gives the terminal back as it was found before the process stops;
// going on, the next wait takes it again. (The child leads a process group
// with no shell to continue it, so the kernel does not stop it: the handler
// goes on at once, as after a SIGCONT.)
TEST_F(PseudoTerminal, AStopGivesTheTerminalBackAndTheNextWaitTakesItAgain) {
    start([](Host& host) {
        Checks checks;
        host.display.set_cursor(true, CursorShape::Block);
        host.display.write_cells(1, 1, "S");
        host.display.flush();
        // The keys, and once the word that the display changed (to be drawn
        // again), which comes before the keys still queued.
        bool told = false;
        const auto next_key = [&] {
            KeyboardEvent key = host.keyboard.wait();
            for (; key.kind == KeyboardEvent::Kind::DisplayChanged; key = host.keyboard.wait()) told = true;
            return key;
        };
        checks.expect(next_key() == Key{26, 44}, 10);  // Ctrl-Z typed is a key
        checks.expect(next_key() == Key{'g', 0}, 11);
        checks.expect(told, 12);
        host.process.exit(checks.status);
    });
    ASSERT_TRUE(read_until(questions));
    type("\x1b[1;1R");
    ASSERT_TRUE(read_until("S"));
    type("\x1a");
    const std::size_t before_stop = output().size();
    kill(child, SIGTSTP);
    ASSERT_TRUE(read_until(std::string(restore) + std::string(setup) + "\x1b[?25h\x1b[2 q"));
    EXPECT_EQ(output().find(restore, before_stop), before_stop) << "restored before anything else";
    EXPECT_TRUE(raw_now());
    type("g");
    const int status = wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(modes_now(), modes_text(before));
}

// Standard output on another terminal than the controlling one is not the
// console: the program's text goes there, as to a file, not to the display.
TEST_F(PseudoTerminal, AnotherTerminalIsNotTheConsole) {
    testing::PseudoTerminal other(testing::PseudoTerminal::Mode::AsOpened);
    start(
        [](Host& host) {
            Checks checks;
            checks.expect(!host.streams.output_is_console(), 10);
            checks.expect(host.streams.input_is_console(), 11);
            host.process.exit(checks.status);
        },
        [&other](int tty) {
            dup2(tty, 0);
            const int other_end = ::open(other.device_path().c_str(), O_RDWR | O_NOCTTY);
            dup2(other_end, 1);
            ::close(tty);
            ::close(other_end);
        });
    ASSERT_TRUE(read_until(questions));
    type("\x1b[1;1R");
    const int status = wait_for_end();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(NoTerminal, TheDisplayShowsNothingAndNoKeyComes) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setsid();  // no controlling terminal, and no terminal on the standard handles
        const int null = ::open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        LinuxHost linux_host;
        Host& host = linux_host.host();
        Checks checks;
        checks.expect(host.display.columns() == 80 && host.display.rows() == 25, 10);
        checks.expect(!host.display.start_cursor(), 11);
        host.display.write_cells(1, 1, "x");
        host.display.flush();
        checks.expect(!host.keyboard.poll(), 12);
        checks.expect(host.keyboard.wait() == Key{0, 0}, 13);
        host.process.exit(checks.status);
    }
    int status;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace zolt::platform
