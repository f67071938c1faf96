// A full disk at every block boundary of a year's file: the real program
// writes 2024 to a file under a file size limit (RLIMIT_FSIZE; the program
// ignores SIGXFSZ, so the write that crosses the limit comes up short or is
// refused with EFBIG). Every run must end with "Disk full" and status 255,
// leaving exactly the whole blocks written before the limit.

#include <gtest/gtest.h>

#include <iostream>

#include <sys/resource.h>

#include "support/expected_calendar.hpp"
#include "support/files.hpp"
#include "support/output_text.hpp"
#include "support/parallel_runs.hpp"
#include "support/program_run.hpp"
#include "support/tmux_session.hpp"
#include "support/transcript.hpp"

namespace zolt::testing {
namespace {

using namespace transcript;

constexpr unsigned long block = 512;
const std::string answers = "2024\rf\rname\r";
const std::string dialogue = year_prompt + line("2024") + destination_prompt + line("f") + file_prompt + line("name");

struct LimitRun {
    unsigned long limit = 0;
    RunResult result;
    std::vector<std::string> names;  // in the working directory afterwards
    std::string file;                // NAME's bytes, if it is there
};

LimitRun run_with_limit(std::optional<unsigned long> limit) {
    TemporaryDirectory directory;
    RunOptions options;
    options.input = StandardInput::of(answers);
    options.working_directory = directory.path;
    options.file_size_limit = limit;
    LimitRun run;
    run.limit = limit.value_or(0);
    run.result = run_zolt(options);
    run.names = directory_names(directory.path);
    if (std::filesystem::exists(directory.path / "NAME")) run.file = read_file(directory.path / "NAME");
    return run;
}

// Runs every limit, a few at a time in threads of their own.
std::vector<LimitRun> run_limits(const std::vector<unsigned long>& limits) {
    std::vector<LimitRun> runs(limits.size());
    in_parallel(limits.size(), [&](std::size_t at) { runs[at] = run_with_limit(limits[at]); });
    return runs;
}

// What is wrong with a run that hit the limit, or nothing: the report, the
// status, and a file holding exactly the first `kept` bytes of the year.
std::string fault_of(const LimitRun& run, const std::string& complete, std::size_t kept) {
    std::string faults;
    if (run.result.status != 255) faults += " ended with " + describe(run.result) + ";";
    if (mask_addresses(run.result.output) != dialogue + report("Disk full"))
        faults += " wrote \"" + escaped(run.result.output) + "\";";
    if (!run.result.error_output.empty()) faults += " standard error: " + run.result.error_output + ";";
    if (run.names != std::vector<std::string>{"NAME"}) {
        faults += " left " + std::to_string(run.names.size()) + " names;";
    } else if (run.file != complete.substr(0, kept)) {
        faults += " the file holds " + std::to_string(run.file.size()) + " bytes, not the year's first " +
                  std::to_string(kept) + ";";
    }
    return faults;
}

TEST(DiskFull, EveryBlockBoundaryOfAYearEndsWithDiskFullAndKeepsTheWholeBlocks) {
    const LimitRun complete = run_with_limit(std::nullopt);
    ASSERT_EQ(complete.result.status, 0) << describe(complete.result);
    ASSERT_TRUE(complete.file == year_bytes(2024)) << "the complete run does not hold the year";
    const std::string& year = complete.file;

    // 0, 512, ... up to the last boundary below the file's size: each cuts
    // the year short.
    std::vector<unsigned long> limits;
    for (unsigned long limit = 0; limit < year.size(); limit += block) limits.push_back(limit);
    const std::vector<LimitRun> runs = run_limits(limits);

    int held = 0;
    for (const LimitRun& run : runs) {
        const std::string fault = fault_of(run, year, run.limit);
        if (fault.empty())
            ++held;
        else
            ADD_FAILURE() << "file size limit " << run.limit << ":" << fault;
    }
    std::cout << "faults: disk-full limits tried " << runs.size() << ", held " << held << " (a year's file of "
              << year.size() << " bytes, limits 0 to " << limits.back() << " in steps of " << block << ")" << std::endl;
    RecordProperty("disk_full_limits_tried", static_cast<int>(runs.size()));
    RecordProperty("disk_full_limits_held", held);
    EXPECT_EQ(held, static_cast<int>(runs.size()));
}

// Between the boundaries the disk takes part of a block: the program still
// reports the full disk, and the file holds what the disk took.
TEST(DiskFull, ALimitInsideABlockKeepsWhatTheDiskTook) {
    const std::string year = year_bytes(2024);
    const std::vector<unsigned long> limits{1, 511, 513, 4096 + 100, year.size() - 1};
    for (const LimitRun& run : run_limits(limits)) {
        const std::string fault = fault_of(run, year, run.limit);
        EXPECT_TRUE(fault.empty()) << "file size limit " << run.limit << ":" << fault;
    }
}

// The limit that the year's file just reaches is no failure.
TEST(DiskFull, ALimitOfExactlyTheYearsSizeHoldsTheWholeYear) {
    const std::string year = year_bytes(2024);
    const LimitRun run = run_with_limit(year.size());
    EXPECT_EQ(run.result.status, 0) << describe(run.result);
    EXPECT_EQ(escaped(run.result.output), escaped(dialogue));
    EXPECT_TRUE(run.file == year) << "the file holds " << run.file.size() << " bytes";
}

// At a terminal the report waits for a key, then the program ends with
// status 255 and the terminal as it was.
TEST(DiskFull, AtATerminalReportsWaitsForAKeyAndRestoresTheTerminal) {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    TemporaryDirectory directory;
    PaneRun run;
    run.directory = directory.path;
    TmuxSession terminal(run);
    const auto pid = terminal.program_pid();
    ASSERT_TRUE(pid);
    const rlimit limit{4096, 4096};
    ASSERT_EQ(prlimit(*pid, RLIMIT_FSIZE, &limit, nullptr), 0);
    ASSERT_TRUE(terminal.wait_until_reading_keys());
    terminal.type("2024\r");
    terminal.type("f\r");
    terminal.type("name\r");
    auto waiting = terminal.wait_for([](const Screen& s) { return s.row(7) == "Hit any key to return to system"; });
    ASSERT_TRUE(waiting.ok) << waiting.screen.text();
    EXPECT_EQ(mask_addresses(waiting.screen.row(5)), "Disk full in module ZOLT     at address XXXX:XXXX")
        << waiting.screen.text();
    terminal.type("x");
    const auto ending = terminal.wait_for_end();
    ASSERT_TRUE(ending) << terminal.screen().text();
    EXPECT_EQ(ending->status, 255);
    EXPECT_EQ(terminal.unrestored(*ending), "");
    EXPECT_TRUE(read_file(directory.path / "NAME") == year_bytes(2024).substr(0, 4096));
}

}  // namespace
}  // namespace zolt::testing
