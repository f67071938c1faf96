// The program at a terminal under limits too small for it: a stack of a few
// kilobytes, an address space of a megabyte or two. These runs use the
// program built without the sanitizers, which need far more of both than
// these limits leave (and take SIGSEGV for their own reports). Whatever the
// limit makes of a run, the terminal ends with the modes it had.
//
// A stack of 8 to 12 KB runs out somewhere, where depends on the addresses
// the kernel picks, so each limit is tried several times: a crash with the
// terminal taken still restores it, its handler running on a stack of its
// own. An address space too small for the screen of a 1000 x 1000 terminal
// ends the run before the first prompt with one line on standard error and
// status 255, as running out of memory later ends it with the report "Out
// of string space"; never by an abort. The limits are swept, as the room the
// program needs for itself differs from build to build.

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

#include "support/child_process.hpp"
#include "support/output_text.hpp"
#include "support/pty_session.hpp"

namespace zolt::testing {
namespace {

constexpr auto long_enough = std::chrono::seconds(20);

struct LimitedRun {
    std::optional<ChildEnd> end;
    bool took_the_terminal = false;   // it got as far as asking where the cursor is, in raw mode
    bool reached_the_prompt = false;  // and then SIGTERM ended it
    bool out_of_memory = false;       // "Out of string space" on the terminal or standard error
    bool modes_restored = false;
    std::string errors;
};

// Runs the program until it ends; should it reach the year prompt, SIGTERM
// ends it there.
LimitedRun run_limited(const RunOptions& options, int columns, int rows) {
    PtySession session(ZOLT_SHIPPED_EXECUTABLE, false, columns, rows, options);
    LimitedRun run;
    const auto deadline = std::chrono::steady_clock::now() + long_enough;
    while (!(run.end = session.wait_for_end(std::chrono::milliseconds(0))) &&
           std::chrono::steady_clock::now() < deadline) {
        if (run.reached_the_prompt) {
            session.terminal().read(4096, std::chrono::milliseconds(20));
        } else if (session.wait_for_text("Year(1899-2031)? ", std::chrono::milliseconds(50))) {
            run.reached_the_prompt = true;
            kill(session.pid(), SIGTERM);
        }
    }
    session.terminal().drain(std::chrono::milliseconds(50));
    const std::string& shown = session.terminal().received();
    run.errors = session.error_output();
    run.took_the_terminal = shown.find("\x1b[6n") != std::string::npos;
    run.out_of_memory = shown.find("Out of string space") != std::string::npos ||
                        run.errors.find("Out of string space") != std::string::npos;
    run.modes_restored = session.terminal().settings_unchanged();
    return run;
}

TEST(SmallStack, EveryCrashRestoresTheTerminal) {
    int crashes = 0;
    for (const unsigned long kilobytes : {8UL, 10UL, 12UL}) {
        for (int attempt = 1; attempt <= 8; ++attempt) {
            RunOptions options;
            options.stack_limit = kilobytes * 1024;
            const LimitedRun run = run_limited(options, 80, 25);
            const std::string which = std::to_string(kilobytes) + " KB, run " + std::to_string(attempt);
            ASSERT_TRUE(run.end) << which << ": the program did not end";
            EXPECT_TRUE(run.modes_restored) << which << ": " << describe(*run.end) << " left the terminal raw";
            if (run.took_the_terminal && run.end->signal == SIGSEGV) ++crashes;
        }
    }
    std::cout << "faults: a stack of 8 to 12 KB: " << crashes << " of 24 runs crashed with the terminal taken"
              << std::endl;
}

TEST(SmallAddressSpace, MemoryRunningOutBeforeThePromptEndsTheRunWithStatus255) {
    int reported = 0;
    for (unsigned long kilobytes = 1000; kilobytes <= 4000; kilobytes += 125) {
        RunOptions options;
        options.memory_limit = kilobytes * 1024;
        const LimitedRun run = run_limited(options, 1000, 1000);
        const std::string which = std::to_string(kilobytes) + " KB";
        ASSERT_TRUE(run.end) << which << ": the program did not end";
        EXPECT_TRUE(run.modes_restored) << which << ": " << describe(*run.end) << " left the terminal raw";
        EXPECT_EQ(run.errors.find("terminate called"), std::string::npos) << which << ": " << run.errors;
        EXPECT_NE(run.end->signal, SIGABRT) << which;
        // Less than the program's own start needs (the C library's, before
        // any of the program runs) ends it before it takes the terminal.
        if (run.reached_the_prompt || !run.took_the_terminal) continue;
        EXPECT_TRUE(run.out_of_memory) << which << ": " << describe(*run.end) << ", " << escaped(run.errors);
        EXPECT_EQ(describe(*run.end), describe(ChildEnd{255, 0})) << which;
        if (run.out_of_memory) ++reported;
    }
    EXPECT_GT(reported, 0) << "no limit of the sweep ran out of memory after the program's start";
    std::cout << "faults: 1000 x 1000 terminal, address space 1000 to 4000 KB: " << reported
              << " runs ran out of memory after the program's start" << std::endl;
}

}  // namespace
}  // namespace zolt::testing
