// An existing file and a failure. The program opens an existing file
// without emptying it and cuts it only just before its first block, so a
// run that ends before that block leaves the old file as it was, and a run
// that fails later leaves exactly what it wrote.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <thread>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/child_process.hpp"
#include "support/expected_calendar.hpp"
#include "support/files.hpp"
#include "support/output_text.hpp"
#include "support/program_run.hpp"
#include "support/transcript.hpp"

namespace zolt::testing {
namespace {

using namespace transcript;

const std::string replace_dialogue = year_prompt + line("2024") + destination_prompt + line("f") + file_prompt +
                                     line("name") + overwrite_prompt + line("y");

// Longer than any year, and unlike a calendar anywhere.
std::string old_bytes() {
    std::string bytes;
    for (int i = 0; bytes.size() < 40000; ++i) bytes += "old line " + std::to_string(i) + "\n";
    return bytes;
}

struct Replacement {
    TemporaryDirectory directory;
    RunResult result;
    std::string file;
};

void run_over_old_file(Replacement& run, const std::string& input, std::optional<unsigned long> limit) {
    write_file(run.directory.path / "NAME", old_bytes());
    RunOptions options;
    options.input = StandardInput::of(input);
    options.working_directory = run.directory.path;
    options.file_size_limit = limit;
    run.result = run_zolt(options);
    run.file = read_file(run.directory.path / "NAME");
}

// Input that ends before the file is opened: at the overwrite question, and
// after "n" at the year prompt.
TEST(ExistingFile, IsUntouchedWhenInputEndsBeforeTheFileIsOpened) {
    struct Case {
        std::string input;
        std::string dialogue;
    };
    const std::string asked =
        year_prompt + line("2024") + destination_prompt + line("f") + file_prompt + line("name") + overwrite_prompt;
    const Case cases[] = {{"2024\rf\rname\r", asked}, {"2024\rf\rname\rn\r", asked + line("n") + year_prompt}};
    for (const Case& c : cases) {
        Replacement run;
        run_over_old_file(run, c.input, std::nullopt);
        EXPECT_EQ(run.result.status, 255) << describe(run.result);
        EXPECT_EQ(escaped(mask_addresses(run.result.output)), escaped(c.dialogue + report("Input past end of file")));
        EXPECT_TRUE(run.file == old_bytes()) << "the old file was changed for input " << escaped(c.input);
    }
}

// A process's open descriptors that name `file`.
bool holds_open(pid_t pid, const std::filesystem::path& file) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code ignored;
        if (std::filesystem::read_symlink(entry.path(), ignored) == file) return true;
    }
    return false;
}

// The program under ptrace, held at the entry of its one ftruncate: the file
// is open and about to be cut for the first block. Held there, the file must
// still hold its old bytes. Killed there, the program leaves them; let go, it
// replaces them whole. Sent SIGTERM there, it is busy writing, not in a wait
// of its own: it may end at once or finish the year first, but it never
// leaves a file cut short.
enum class AtTheCut { LetGo, Killed, Terminated };

pid_t start_traced(const std::filesystem::path& directory, const std::string& input) {
    write_file(directory / "input", input);
    const std::string in = (directory / "input").string();
    const std::string out = (directory / "output").string();
    const pid_t pid = fork();
    if (pid == 0) {
        const int input_fd = open(in.c_str(), O_RDONLY);
        const int output_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (input_fd < 0 || output_fd < 0 || dup2(input_fd, 0) < 0 || dup2(output_fd, 1) < 0 ||
            dup2(output_fd, 2) < 0 || chdir(directory.c_str()) != 0 || setsid() < 0 ||
            ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(127);
        execl(ZOLT_EXECUTABLE, ZOLT_EXECUTABLE, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Runs the traced program on to the entry of its first ftruncate; false when
// it ends before.
bool run_to_the_cut(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return false;  // stopped at its exec
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int passed_signal = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, passed_signal) != 0) return false;
        if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return false;
        passed_signal = 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {  // a signal, not a system call: it goes on to the program
            passed_signal = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) return false;
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_ftruncate) return true;
    }
}

TEST(ExistingFile, IsOpenedWithoutBeingCutAndCutOnlyAtTheFirstBlock) {
    for (const AtTheCut what : {AtTheCut::LetGo, AtTheCut::Killed, AtTheCut::Terminated}) {
        SCOPED_TRACE(what == AtTheCut::LetGo ? "let go" : what == AtTheCut::Killed ? "killed" : "SIGTERM");
        TemporaryDirectory directory;
        const auto file = directory.path / "NAME";
        write_file(file, old_bytes());
        const pid_t zolt = start_traced(directory.path, "2024\rf\rname\ry\r");
        ASSERT_GT(zolt, 0);
        if (!run_to_the_cut(zolt)) {
            kill(zolt, SIGKILL);
            waitpid(zolt, nullptr, 0);
            FAIL() << "the program ended without cutting the file: " << read_file(directory.path / "output");
        }
        EXPECT_TRUE(holds_open(zolt, std::filesystem::canonical(file)));
        EXPECT_TRUE(read_file(file) == old_bytes()) << "opening the file changed it";
        if (what == AtTheCut::Killed) kill(zolt, SIGKILL);
        if (what == AtTheCut::Terminated) kill(zolt, SIGTERM);
        if (what != AtTheCut::Killed) ptrace(PTRACE_DETACH, zolt, nullptr, 0);
        int status = 0;
        ASSERT_EQ(waitpid(zolt, &status, 0), zolt);
        const std::string left = read_file(file);
        switch (what) {
            case AtTheCut::LetGo:
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
                EXPECT_EQ(read_file(directory.path / "output"), replace_dialogue);
                EXPECT_TRUE(left == year_bytes(2024)) << "the file does not hold exactly the year";
                break;
            case AtTheCut::Killed:
                EXPECT_TRUE(left == old_bytes()) << "a run ended before its first block changed the file";
                break;
            case AtTheCut::Terminated:
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "wait status " << status;
                EXPECT_TRUE(left == old_bytes() || left == year_bytes(2024))
                    << "the file holds " << left.size() << " bytes: neither the old file nor the year";
                break;
        }
    }
}

// A failure at a block: the old file was cut before the first block, so it
// holds what this run wrote and nothing of the old bytes. At limit 0 the
// very first block fails, after the cut: nothing is left.
TEST(ExistingFile, HoldsExactlyWhatWasWrittenWhenALaterBlockFails) {
    const std::string year = year_bytes(2024);
    for (unsigned long limit : {0ul, 512ul, 4096ul, 12288ul, 24576ul}) {
        Replacement run;
        run_over_old_file(run, "2024\rf\rname\ry\r", limit);
        EXPECT_EQ(run.result.status, 255) << "limit " << limit << ": " << describe(run.result);
        EXPECT_EQ(escaped(mask_addresses(run.result.output)), escaped(replace_dialogue + report("Disk full")))
            << "limit " << limit;
        EXPECT_TRUE(run.file == year.substr(0, limit))
            << "limit " << limit << ": the file holds " << run.file.size() << " bytes";
    }
}

TEST(ExistingFile, LongerThanTheYearHoldsOnlyTheYearAfterAWholeRun) {
    Replacement run;
    run_over_old_file(run, "2024\rf\rname\ry\r", std::nullopt);
    EXPECT_EQ(run.result.status, 0) << describe(run.result);
    EXPECT_EQ(escaped(run.result.output), escaped(replace_dialogue));
    EXPECT_TRUE(run.file == year_bytes(2024)) << "the file holds " << run.file.size() << " bytes";
}

// What a directory holds: each name with its file's bytes, its link's
// target, or its kind.
std::map<std::string, std::string> contents(const std::filesystem::path& directory) {
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink())
            found[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            found[name] = read_file(entry.path());
        else
            found[name] = entry.is_directory() ? "a directory" : "a FIFO";
    }
    return found;
}

// The question about NAME waits while another user changes what the name
// holds; then the user answers y. Only the file the question was about is
// written: anything else under the name now gives "Path/File access error"
// with every file as it was, another file or link, or nothing, created by
// nobody. A link the user was asked about, still the same link, is written
// through.
TEST(ExistingFile, ChangedWhileTheQuestionWaitsIsNeverWrittenInstead) {
    namespace fs = std::filesystem;
    struct Case {
        std::string name;
        bool asked_about_a_link;  // NAME is a link to TARGET, not a file
        std::function<void(const fs::path&)> change;
        std::string written;  // the file that gets the year; empty: refused
    };
    const auto replace_by_file = [](const fs::path& d) {
        write_file(d / "NEW", "theirs");
        fs::rename(d / "NEW", d / "NAME");
    };
    const auto replace_by_link = [](const std::string& to) {
        return [to](const fs::path& d) {
            fs::remove(d / "NAME");
            fs::create_symlink(to, d / "NAME");
        };
    };
    const Case cases[] = {
        {"left alone", false, [](const fs::path&) {}, "NAME"},
        {"rewritten in place", false, [](const fs::path& d) { write_file(d / "NAME", "changed"); }, "NAME"},
        {"replaced by another file", false, replace_by_file, ""},
        {"replaced by a link to the victim", false, replace_by_link("VICTIM"), ""},
        {"moved away and linked to where it went", false,
         [](const fs::path& d) {
             fs::rename(d / "NAME", d / "MOVED");
             fs::create_symlink("MOVED", d / "NAME");
         },
         ""},
        {"removed", false, [](const fs::path& d) { fs::remove(d / "NAME"); }, ""},
        {"replaced by a directory", false,
         [](const fs::path& d) {
             fs::remove(d / "NAME");
             fs::create_directory(d / "NAME");
         },
         ""},
        {"a link left alone", true, [](const fs::path&) {}, "TARGET"},
        {"a link pointed at the victim", true, replace_by_link("VICTIM"), ""},
        {"a link replaced by a file", true, replace_by_file, ""},
        {"a link whose target was replaced", true,
         [](const fs::path& d) {
             write_file(d / "NEW", "theirs");
             fs::rename(d / "NEW", d / "TARGET");
         },
         ""},
        {"replaced by a FIFO nobody reads", false,
         [](const fs::path& d) {
             fs::remove(d / "NAME");
             ASSERT_EQ(mkfifo((d / "NAME").c_str(), 0666), 0);
         },
         ""},
    };
    const std::string asked =
        year_prompt + line("2024") + destination_prompt + line("f") + file_prompt + line("name") + overwrite_prompt;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory directory;
        const fs::path& d = directory.path;
        write_file(d / "VICTIM", "precious");
        if (c.asked_about_a_link) {
            write_file(d / "TARGET", "old");
            fs::create_symlink("TARGET", d / "NAME");
        } else {
            write_file(d / "NAME", "old");
        }
        RunOptions options;
        options.input = StandardInput::of("2024\rf\rname\r");
        options.working_directory = d;
        ChildProcess zolt(ZOLT_EXECUTABLE, options);
        ASSERT_TRUE(zolt.wait_until_waiting_for_input());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (zolt.output() != asked && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(escaped(zolt.output()), escaped(asked));

        c.change(d);
        std::map<std::string, std::string> expected = contents(d);
        if (!c.written.empty()) expected[c.written] = year_bytes(2024);
        zolt.write_input("y\r");
        zolt.close_input();
        const auto end = zolt.wait_for_end(std::chrono::seconds(60));
        ASSERT_TRUE(end) << "the program did not end: " << escaped(zolt.output());
        if (c.written.empty()) {
            EXPECT_EQ(end->status, 255) << describe(*end);
            EXPECT_EQ(escaped(mask_addresses(zolt.output())),
                      escaped(asked + line("y") + report("Path/File access error")));
        } else {
            EXPECT_EQ(end->status, 0) << describe(*end);
            EXPECT_EQ(escaped(zolt.output()), escaped(asked + line("y")));
        }
        const std::map<std::string, std::string> left = contents(d);
        for (const auto& [name, held] : expected)
            EXPECT_TRUE(left.count(name) != 0 && left.at(name) == held)
                << name << " holds " << escaped(left.count(name) != 0 ? left.at(name).substr(0, 40) : "nothing");
        EXPECT_EQ(left.size(), expected.size()) << "names were added or removed";
    }
}

}  // namespace
}  // namespace zolt::testing
