// A file system that stops answering (a FUSE mount whose daemon is stopped,
// standing in for a dead NFS or sshfs server) holds the program in the
// kernel, where only a signal whose action is the default one ends a
// process. One ending signal must still end the program there, promptly,
// by that signal and with the terminal given back as it was found: while
// the file-exists test looks the name up, and while the year is written.
//
// With the year's file open on the mount, the kernel itself holds the end
// of any process (even one killed by SIGKILL) until the file system answers:
// closing the file waits for it. There the terminal must be restored
// promptly all the same, and the end by the signal comes once the mount is
// released.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include <sys/syscall.h>

#include "support/child_process.hpp"
#include "support/files.hpp"
#include "support/fuse_mount.hpp"
#include "support/output_text.hpp"
#include "support/pty_session.hpp"

namespace zolt::testing {
namespace {

constexpr auto promptly = std::chrono::seconds(5);

enum class Moment { FileExistsTest, WritingTheYear };

struct StallCase {
    int signal;
    Moment moment;
};

std::string name_of(const StallCase& c) {
    return std::string("Sig") + sigabbrev_np(c.signal) +
           (c.moment == Moment::FileExistsTest ? "DuringTheFileExistsTest" : "WhileWritingTheYear");
}

// Polls until the program's thread waits for the mount's answer: in the
// kernel's FUSE request wait (interruptible until a signal comes, then
// killable: state D).
bool waits_for_the_mount(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const auto wchan = "/proc/" + std::to_string(pid) + "/wchan";
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(wchan);
        std::string waiting;
        std::getline(in, waiting);
        if (process_state(pid) == 'D' || waiting.find("request_wait_answer") != std::string::npos ||
            waiting.rfind("fuse", 0) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The number of the system call the process is in (/proc/<pid>/syscall), or -1.
long system_call_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    in >> number;
    return number;
}

// Reads what the terminal shows until its modes are those it had at the
// start again; whether that happened within the limit.
bool modes_restored(PseudoTerminal& terminal, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!terminal.settings_unchanged()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        terminal.read(4096, std::chrono::milliseconds(20));
    }
    terminal.drain(std::chrono::milliseconds(50));
    return true;
}

class StalledFileSystem : public ::testing::TestWithParam<StallCase> {};

TEST_P(StalledFileSystem, OneEndingSignalEndsTheProgramWithTheTerminalRestored) {
    const StallCase& c = GetParam();
    TemporaryDirectory directory;
    const auto mount_point = directory.path / "fuse";
    std::filesystem::create_directory(mount_point);
    FuseMount mount(mount_point, c.moment == Moment::FileExistsTest ? FuseMount::Stall::WhenTold
                                                                    : FuseMount::Stall::AfterCreatingAFile);
    if (mount.unavailable()) GTEST_SKIP() << *mount.unavailable();
    RunOptions options;
    options.working_directory = directory.path;
    PtySession session(ZOLT_EXECUTABLE, false, 80, 25, options);
    // Released before the session reaps the program, which could not end before.
    const struct ReleasedFirst {
        FuseMount& mount;
        ~ReleasedFirst() { mount.release(); }
    } released_first{mount};
    ASSERT_TRUE(session.wait_for_text("Year(1899-2031)? "));
    session.type("2024\r");
    ASSERT_TRUE(session.wait_for_text("(d)isplay, (p)rinter, (f)ile? "));
    session.type("f\r");
    ASSERT_TRUE(session.wait_for_text("Filename.ext? "));
    if (c.moment == Moment::FileExistsTest) {
        ASSERT_TRUE(mount.stop());
    }
    session.type("fuse/year.txt\r");
    if (c.moment == Moment::WritingTheYear) {
        ASSERT_TRUE(mount.wait_until_stopped()) << "the file was not created";
    }
    ASSERT_TRUE(waits_for_the_mount(session.pid())) << "state " << process_state(session.pid());
    if (c.moment == Moment::WritingTheYear) {
        EXPECT_EQ(system_call_of(session.pid()), SYS_write);
    }
    ASSERT_FALSE(session.terminal().settings_unchanged()) << "the terminal is not raw";
    const std::size_t before = session.terminal().received().size();

    ASSERT_EQ(kill(session.pid(), c.signal), 0);
    ASSERT_TRUE(modes_restored(session.terminal(), promptly))
        << "the terminal's modes were not restored within 5 seconds (state " << process_state(session.pid()) << ")";
    const std::string after = session.terminal().received().substr(before);
    for (const std::string_view restore : {"\x1b[r", "\x1b[?7h", "\x1b[?25h"})
        EXPECT_NE(after.find(restore), std::string::npos) << escaped(restore) << " missing in " << escaped(after);
    if (c.moment == Moment::WritingTheYear) mount.release();
    const auto end = session.wait_for_end(promptly);
    ASSERT_TRUE(end) << "the program did not end within 5 seconds (state " << process_state(session.pid()) << ")";
    EXPECT_EQ(end->signal, c.signal) << describe(*end);
    EXPECT_EQ(session.error_output(), "");
    std::cout << "faults: " << name_of(c) << " on a stalled mount: " << describe(*end) << ", modes restored"
              << std::endl;
}

INSTANTIATE_TEST_SUITE_P(
    Moments, StalledFileSystem,
    ::testing::Values(StallCase{SIGTERM, Moment::FileExistsTest}, StallCase{SIGTERM, Moment::WritingTheYear},
                      StallCase{SIGHUP, Moment::FileExistsTest}, StallCase{SIGQUIT, Moment::WritingTheYear}),
    [](const ::testing::TestParamInfo<StallCase>& param_info) { return name_of(param_info.param); });

}  // namespace
}  // namespace zolt::testing
