// Several runs writing one file at once. Each run takes an exclusive lock on
// the file it opens; a run that finds it held ends with the PC's sharing
// message, "Permission denied", before it changes a byte. However the runs
// interleave, the file ends as one whole calendar, never a mix of years.

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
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

std::string asked(int year) {
    return year_prompt + line(std::to_string(year)) + destination_prompt + line("f") + file_prompt + line("same.txt") +
           overwrite_prompt + line("y");
}

// 20 runs, each of its own year, all brought to the overwrite question and
// then let go together; three trials.
TEST(ConcurrentWriters, TwentyRunsOfOneNameLeaveOneWholeCalendar) {
    constexpr int runs = 20;
    constexpr int trials = 3;
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial + 1));
        TemporaryDirectory directory;
        write_file(directory.path / "same.txt", "the old file");
        std::vector<std::unique_ptr<ChildProcess>> children;
        RunOptions options;
        options.working_directory = directory.path;
        for (int i = 0; i < runs; ++i) {
            options.input = StandardInput::of(std::to_string(2000 + i) + "\rf\rsame.txt\r");
            children.push_back(std::make_unique<ChildProcess>(ZOLT_EXECUTABLE, options));
        }
        for (auto& child : children) ASSERT_TRUE(child->wait_until_waiting_for_input());
        for (auto& child : children) child->write_input("y\r");
        for (auto& child : children) child->close_input();

        std::set<int> written;
        int refused = 0;
        for (int i = 0; i < runs; ++i) {
            const auto end = children[static_cast<std::size_t>(i)]->wait_for_end(std::chrono::seconds(60));
            ASSERT_TRUE(end) << "run " << i << " did not end";
            const std::string output = mask_addresses(children[static_cast<std::size_t>(i)]->output());
            if (end->status == 0) {
                EXPECT_EQ(escaped(output), escaped(asked(2000 + i)));
                written.insert(2000 + i);
            } else {
                EXPECT_EQ(end->status, 255) << describe(*end);
                EXPECT_EQ(escaped(output), escaped(asked(2000 + i) + report("Permission denied")));
                ++refused;
            }
        }
        EXPECT_FALSE(written.empty()) << "no run wrote the file";
        const std::string file = read_file(directory.path / "same.txt");
        bool whole = false;
        for (int year : written) whole = whole || file == year_bytes(year);
        EXPECT_TRUE(whole) << "the file (" << file.size() << " bytes) is no whole calendar of a run that wrote";
        std::cout << "faults: 20 runs writing same.txt, trial " << trial + 1 << ": " << written.size() << " wrote, "
                  << refused << " refused with \"Permission denied\", the file one whole calendar" << std::endl;
    }
}

// A file another program holds locked is refused before anything changes.
TEST(ConcurrentWriters, AFileHeldByAnotherIsRefusedUntouched) {
    TemporaryDirectory directory;
    write_file(directory.path / "same.txt", "theirs");
    const int theirs = open((directory.path / "same.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(theirs, 0);
    ASSERT_EQ(flock(theirs, LOCK_EX), 0);
    RunOptions options;
    options.working_directory = directory.path;
    options.input = StandardInput::of("2024\rf\rsame.txt\ry\r");
    const RunResult result = run_zolt(options);
    close(theirs);
    EXPECT_EQ(result.status, 255) << describe(result);
    EXPECT_EQ(escaped(mask_addresses(result.output)), escaped(asked(2024) + report("Permission denied")));
    EXPECT_EQ(read_file(directory.path / "same.txt"), "theirs");
}

}  // namespace
}  // namespace zolt::testing
