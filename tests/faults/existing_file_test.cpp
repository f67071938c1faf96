// An existing file and a failure. The program opens an existing file
// without emptying it and cuts it only just before its first block, so a
// run that ends before that block leaves the old file as it was, and a run
// that fails later leaves exactly what it wrote.

#include <gtest/gtest.h>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/expected_calendar.hpp"
#include "support/files.hpp"
#include "support/program_runner.hpp"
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
    for (const Case& c :
         {Case{"2024\rf\rname\r", asked}, Case{"2024\rf\rname\rn\r", asked + line("n") + year_prompt}}) {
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

// The one wait between opening the file and its first block: the year
// tables ask the clock for today's date, and the C library then reads the
// time zone, here a FIFO that nobody writes yet. While the program waits
// there the file is open and must still hold its old bytes. Killed there,
// the program leaves them; let go, it replaces them whole. Sent SIGTERM
// there, it is busy in the C library, not in a wait of its own: it may end
// at once or finish the year first, but it never leaves a file cut short.
enum class AtTheWait { LetGo, Killed, Terminated };

TEST(ExistingFile, IsOpenedWithoutBeingCutAndCutOnlyAtTheFirstBlock) {
    for (const AtTheWait what : {AtTheWait::LetGo, AtTheWait::Killed, AtTheWait::Terminated}) {
        SCOPED_TRACE(what == AtTheWait::LetGo ? "let go" : what == AtTheWait::Killed ? "killed" : "SIGTERM");
        TemporaryDirectory directory;
        const auto file = directory.path / "NAME";
        const auto zone = directory.path / "zone";
        write_file(file, old_bytes());
        ASSERT_EQ(mkfifo(zone.c_str(), 0600), 0);
        RunOptions options;
        options.input = StandardInput::of("2024\rf\rname\ry\r");
        options.working_directory = directory.path;
        options.environment = {{"TZ", ":" + zone.string()}};
        ChildProcess zolt(ZOLT_EXECUTABLE, options);
        ASSERT_TRUE(zolt.wait_until_waiting_for_input()) << "the program does not wait";
        if (!holds_open(zolt.pid(), std::filesystem::canonical(file))) {
            // The time zone was read before the file was opened: this run
            // has no wait between the two to look into.
            GTEST_SKIP() << "the program reads the time zone before it opens the file";
        }
        EXPECT_TRUE(read_file(file) == old_bytes()) << "opening the file changed it";
        if (what == AtTheWait::LetGo) {
            // An empty zone file: the C library falls back to UTC.
            const int writer = open(zone.c_str(), O_WRONLY | O_NONBLOCK);
            ASSERT_GE(writer, 0);
            close(writer);
        } else {
            kill(zolt.pid(), what == AtTheWait::Killed ? SIGKILL : SIGTERM);
        }
        const auto end = zolt.wait_for_end(std::chrono::seconds(20));
        ASSERT_TRUE(end) << "the program did not end";
        EXPECT_EQ(zolt.error_output(), "");
        const std::string left = read_file(file);
        switch (what) {
            case AtTheWait::LetGo:
                EXPECT_EQ(end->status, 0) << describe(*end);
                EXPECT_TRUE(left == year_bytes(2024)) << "the file does not hold exactly the year";
                break;
            case AtTheWait::Killed:
                EXPECT_TRUE(left == old_bytes()) << "a run ended before its first block changed the file";
                break;
            case AtTheWait::Terminated:
                EXPECT_EQ(end->signal, SIGTERM) << describe(*end);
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

}  // namespace
}  // namespace zolt::testing
