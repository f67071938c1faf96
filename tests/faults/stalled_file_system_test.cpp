// A file system that stops answering (a FUSE mount whose daemon is stopped,
// standing in for a dead NFS or sshfs server) holds the program in the
// kernel, where only a signal whose action is the default one ends a
// process. One ending signal must still end the program there, promptly,
// by that signal and with the terminal given back as it was found: while
// the file-exists test looks the name up, while the year is written, and
// while redirected standard input is read from such a file.
//
// With a file open on the mount, the kernel itself holds the end of any
// process (even one killed by SIGKILL) until the file system answers:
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

enum class Moment { FileExistsTest, WritingTheYear, ReadingStandardInput };

struct StallCase {
    int signal;
    Moment moment;
};

std::string name_of(const StallCase& c) {
    std::string signal = std::string("Sig") + sigabbrev_np(c.signal);
    switch (c.moment) {
        case Moment::FileExistsTest: return signal + "DuringTheFileExistsTest";
        case Moment::WritingTheYear: return signal + "WhileWritingTheYear";
        case Moment::ReadingStandardInput: return signal + "WhileReadingStandardInput";
    }
    return signal;
}

FuseMount::Stall stall_of(Moment moment) {
    switch (moment) {
        case Moment::FileExistsTest: return FuseMount::Stall::WhenTold;
        case Moment::WritingTheYear: return FuseMount::Stall::AfterCreatingAFile;
        case Moment::ReadingStandardInput: return FuseMount::Stall::AfterTheFirstRead;
    }
    return FuseMount::Stall::WhenTold;
}

// The system call the program is to be held in.
long held_in(Moment moment) {
    switch (moment) {
        case Moment::FileExistsTest: return -1;  // one of the lookups
        case Moment::WritingTheYear: return SYS_write;
        case Moment::ReadingStandardInput: return SYS_read;
    }
    return -1;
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

// Types the dialogue up to the file name and the name of a file on the
// mount; the daemon stops before the file-exists test, or by itself once the
// file is created.
void type_a_file_on_the_mount(PtySession& session, FuseMount& mount, Moment moment) {
    ASSERT_TRUE(session.wait_for_text("Year(1899-2031)? "));
    session.type("2024\r");
    ASSERT_TRUE(session.wait_for_text("(d)isplay, (p)rinter, (f)ile? "));
    session.type("f\r");
    ASSERT_TRUE(session.wait_for_text("Filename.ext? "));
    if (moment == Moment::FileExistsTest) {
        ASSERT_TRUE(mount.stop());
    }
    session.type("fuse/year.txt\r");
    if (moment == Moment::WritingTheYear) {
        ASSERT_TRUE(mount.wait_until_stopped()) << "the file was not created";
    }
}

TEST_P(StalledFileSystem, OneEndingSignalEndsTheProgramWithTheTerminalRestored) {
    const StallCase& c = GetParam();
    TemporaryDirectory directory;
    const auto mount_point = directory.path / "fuse";
    std::filesystem::create_directory(mount_point);
    FuseMount mount(mount_point, stall_of(c.moment));
    if (mount.unavailable()) GTEST_SKIP() << *mount.unavailable();
    RunOptions options;
    options.working_directory = directory.path;
    std::filesystem::path program = ZOLT_EXECUTABLE;
    if (c.moment == Moment::ReadingStandardInput) {
        // The answers on the mount, the display on the terminal.
        write_file(mount_point / "answers", "2024\rd\r");
        options.arguments = {"-c", "exec \"$0\" < fuse/answers", ZOLT_EXECUTABLE};
        program = "/bin/sh";
    }
    PtySession session(program, false, 80, 25, options);
    // Released before the session reaps the program, which could not end before.
    const struct ReleasedFirst {
        FuseMount& mount;
        ~ReleasedFirst() { mount.release(); }
    } released_first{mount};
    if (c.moment == Moment::ReadingStandardInput) {
        ASSERT_TRUE(mount.wait_until_stopped()) << "the answers were not read";
    } else {
        type_a_file_on_the_mount(session, mount, c.moment);
        if (::testing::Test::HasFatalFailure()) return;
    }
    ASSERT_TRUE(waits_for_the_mount(session.pid())) << "state " << process_state(session.pid());
    if (held_in(c.moment) >= 0) {
        EXPECT_EQ(system_call_of(session.pid()), held_in(c.moment));
    }
    ASSERT_FALSE(session.terminal().settings_unchanged()) << "the terminal is not raw";
    const std::size_t before = session.terminal().received().size();

    ASSERT_EQ(kill(session.pid(), c.signal), 0);
    ASSERT_TRUE(modes_restored(session.terminal(), promptly))
        << "the terminal's modes were not restored within 5 seconds (state " << process_state(session.pid()) << ")";
    const std::string after = session.terminal().received().substr(before);
    for (const std::string_view restore : {"\x1b[r", "\x1b[?7h", "\x1b[?25h"})
        EXPECT_NE(after.find(restore), std::string::npos) << escaped(restore) << " missing in " << escaped(after);
    if (c.moment != Moment::FileExistsTest) mount.release();  // a file is open there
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
                      StallCase{SIGHUP, Moment::FileExistsTest}, StallCase{SIGQUIT, Moment::WritingTheYear},
                      StallCase{SIGTERM, Moment::ReadingStandardInput}),
    [](const ::testing::TestParamInfo<StallCase>& param_info) { return name_of(param_info.param); });

}  // namespace
}  // namespace zolt::testing
