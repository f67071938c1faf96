// Every way a signal can end the program, through the real program: every
// signal whose default action ends a process (the real-time ones too), at
// the year prompt on a pseudo-terminal whose modes are compared before and
// after; SIGTERM while
// the terminal is asked where its cursor is, and while a FIFO named as the
// file has no reader yet; and output that blocks: standard output a full
// pipe nobody reads, and a terminal that has stopped taking output. Each
// must end the program promptly by the signal (a shell sees 128 + its
// number), quietly, with the terminal's modes as they were.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/child_process.hpp"
#include "support/files.hpp"
#include "support/output_text.hpp"
#include "support/pty_session.hpp"
#include "support/transcript.hpp"

namespace zolt::testing {
namespace {

using namespace transcript;

constexpr auto promptly = std::chrono::seconds(5);

// Some of the signals dump core by default: none is written while it lives.
struct NoCoreFiles {
    NoCoreFiles() {
        getrlimit(RLIMIT_CORE, &before);
        const rlimit none{0, before.rlim_max};
        setrlimit(RLIMIT_CORE, &none);
    }
    ~NoCoreFiles() { setrlimit(RLIMIT_CORE, &before); }
    rlimit before{};
};

std::string name_of(int signal_number) {
    if (signal_number > SIGRTMIN) return "SIGRTMIN" + std::to_string(signal_number - SIGRTMIN);
    return std::string("SIG") + sigabbrev_np(signal_number);
}

// Every signal whose default action ends a process, apart from the crashes
// and SIGINT, SIGPIPE and SIGXFSZ (ignored), and SIGRTMIN, the program's own:
// the named ones and the real-time signals above SIGRTMIN.
std::vector<int> ending_signals() {
    std::vector<int> signals = {SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                SIGPROF, SIGXCPU, SIGPWR,  SIGSYS,  SIGTRAP, SIGIO,   SIGSTKFLT};
    for (int signal_number = SIGRTMIN + 1; signal_number <= SIGRTMAX; ++signal_number) signals.push_back(signal_number);
    return signals;
}

// Reads what the terminal shows until the program ended (its end), reading
// on meanwhile so the program is never held up by a full terminal.
std::optional<ChildEnd> end_reading(PtySession& session, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (const auto end = session.wait_for_end(std::chrono::milliseconds(0))) {
            session.terminal().drain(std::chrono::milliseconds(50));
            return end;
        }
        session.terminal().read(4096, std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

class EverySignal : public ::testing::TestWithParam<int> {};

// At the year prompt, the terminal raw and the scroll region, autowrap and
// cursor changed: the signal restores all of it and ends the program by
// that signal.
TEST_P(EverySignal, RestoresTheTerminalAndEndsTheProgramByIt) {
    const int signal_number = GetParam();
    NoCoreFiles no_core;
    PtySession session(ZOLT_EXECUTABLE, false);
    ASSERT_TRUE(session.wait_for_text("Year(1899-2031)? "));
    ASSERT_FALSE(session.terminal().settings_unchanged()) << "the terminal is not raw at the prompt";
    const std::size_t before = session.terminal().received().size();
    ASSERT_EQ(kill(session.pid(), signal_number), 0);
    const auto end = end_reading(session, promptly);
    ASSERT_TRUE(end) << "the program did not end within 5 seconds";
    EXPECT_EQ(end->signal, signal_number) << describe(*end);
    EXPECT_TRUE(session.terminal().settings_unchanged()) << "the terminal's modes were not restored";
    const std::string after = session.terminal().received().substr(before);
    for (const std::string_view restore : {"\x1b[r", "\x1b[?7h", "\x1b[?25h"})
        EXPECT_NE(after.find(restore), std::string::npos) << escaped(restore) << " missing in " << escaped(after);
    EXPECT_EQ(session.error_output(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, EverySignal, ::testing::ValuesIn(ending_signals()),
                         [](const ::testing::TestParamInfo<int>& param_info) { return name_of(param_info.param); });

// The terminal does not answer the cursor position request (it has 200 ms
// to): SIGTERM meanwhile ends the program by the signal, without a word.
TEST(SignalAtStart, DuringTheCursorQueryEndsTheProgramQuietly) {
    PtySession session(ZOLT_EXECUTABLE, false);
    PseudoTerminal& terminal = session.terminal();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (terminal.received().find("\x1b[6n") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        terminal.read(4096, std::chrono::milliseconds(20));
    ASSERT_NE(terminal.received().find("\x1b[6n"), std::string::npos) << "no cursor position request";
    ASSERT_EQ(kill(session.pid(), SIGTERM), 0);
    const auto end = end_reading(session, promptly);
    ASSERT_TRUE(end) << "the program did not end within 5 seconds";
    EXPECT_EQ(end->signal, SIGTERM) << describe(*end);
    EXPECT_EQ(session.error_output(), "");
    EXPECT_EQ(terminal.received().find("Year"), std::string::npos) << escaped(terminal.received());
    EXPECT_TRUE(terminal.settings_unchanged());
}

// A FIFO named as the file, nobody reading it yet: opening it waits, and
// SIGTERM there ends the program by the signal with no report.
TEST(SignalWhileOpening, AFifoWithoutAReaderEndsByTheSignalWithoutAReport) {
    TemporaryDirectory directory;
    ASSERT_EQ(mkfifo((directory.path / "PIPE").c_str(), 0600), 0);
    RunOptions options;
    options.input = StandardInput::of("2024\rf\rpipe\r");
    options.working_directory = directory.path;
    ChildProcess zolt(ZOLT_EXECUTABLE, options);
    ASSERT_TRUE(zolt.wait_until_waiting_for_input());
    ASSERT_EQ(kill(zolt.pid(), SIGTERM), 0);
    const auto end = zolt.wait_for_end(promptly);
    ASSERT_TRUE(end) << "the program did not end within 5 seconds";
    EXPECT_EQ(end->signal, SIGTERM) << describe(*end);
    EXPECT_EQ(escaped(zolt.output()),
              escaped(year_prompt + line("2024") + destination_prompt + line("f") + file_prompt + line("pipe")));
    EXPECT_EQ(zolt.error_output(), "");
}

// Standard output a pipe that is full and that nobody reads: the program
// waits to write its first prompt, and one signal ends it.
class SignalWhileStandardOutputIsFull : public ::testing::TestWithParam<int> {};

TEST_P(SignalWhileStandardOutputIsFull, EndsTheProgramByTheFirstSignal) {
    const int signal_number = GetParam();
    NoCoreFiles no_core;
    TemporaryDirectory directory;
    const auto fifo = directory.path / "out";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // kept, never read
    ASSERT_GE(reader, 0);
    const int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(filler, 0);
    fcntl(filler, F_SETPIPE_SZ, 4096);
    const std::string block(4096, 'x');
    while (write(filler, block.data(), block.size()) > 0) {
    }
    close(filler);
    RunOptions options;
    options.arguments = {"-c", "exec \"$0\" > \"$1\"", ZOLT_EXECUTABLE, fifo.string()};
    ChildProcess zolt("/bin/sh", options);
    ASSERT_TRUE(zolt.wait_until_waiting_for_input());
    ASSERT_EQ(kill(zolt.pid(), signal_number), 0);
    const auto end = zolt.wait_for_end(promptly);
    close(reader);
    ASSERT_TRUE(end) << "the program did not end within 5 seconds of " << name_of(signal_number);
    EXPECT_EQ(end->signal, signal_number) << describe(*end);
    EXPECT_EQ(zolt.error_output(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileStandardOutputIsFull, ::testing::Values(SIGTERM, SIGHUP, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& param_info) { return name_of(param_info.param); });

// A terminal that has stopped taking output (a frozen emulator, a stalled
// connection) while the program writes the year's first page to it: one
// SIGTERM ends the program, and so do two at once (the second ends it inside
// its handler); either way the terminal gets its modes back, though it takes
// none of the bytes that would restore the rest.
class SignalWhileTheTerminalTakesNothing : public ::testing::TestWithParam<int> {};

TEST_P(SignalWhileTheTerminalTakesNothing, EndsTheProgramWithTheModesRestored) {
    const int signals = GetParam();
    PtySession session(ZOLT_EXECUTABLE, false);
    ASSERT_TRUE(session.wait_for_text("Year(1899-2031)? "));
    session.type("2024\r");
    ASSERT_TRUE(session.wait_for_text("(d)isplay, (p)rinter, (f)ile? "));
    session.terminal().stop_output();
    session.type("d\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the program is now held in its write
    // The second may come when the first has already ended the program and
    // it is gone (on a busy machine the test can be held between the two).
    for (int i = 0; i < signals; ++i) {
        if (kill(session.pid(), SIGTERM) != 0) {
            ASSERT_TRUE(i > 0 && errno == ESRCH) << "kill: " << errno;
        }
    }
    const auto end = session.wait_for_end(promptly);
    ASSERT_TRUE(end) << "the program did not end within 5 seconds (state " << process_state(session.pid()) << ")";
    EXPECT_EQ(end->signal, SIGTERM) << describe(*end);
    EXPECT_TRUE(session.terminal().settings_unchanged()) << "the terminal's modes were not restored";
    EXPECT_EQ(session.error_output(), "");
    std::cout << "faults: a terminal that takes nothing, " << signals << " SIGTERM: " << describe(*end) << ", modes "
              << (session.terminal().settings_unchanged() ? "restored" : "changed") << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileTheTerminalTakesNothing, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                             return param_info.param == 1 ? std::string("OneSigterm") : std::string("TwoSigterms");
                         });

}  // namespace
}  // namespace zolt::testing
