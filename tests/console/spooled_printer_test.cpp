// The output channel on a printer port that is a spooler job: the bytes the
// port device would get, handed over in blocks, and the job's end reported.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.hpp"
#include "console/output_channel.hpp"
#include "support/raised.hpp"
#include "support/scripted_host.hpp"

namespace zolt::console {
namespace {

using testing::raised_code;

// A spooler job that keeps each write, and fails where it is told to.
struct RecordingJob final : platform::PrinterPorts {
    platform::OpenedPrinter open(int) override { return {5, true, error::none}; }
    ErrorCode write(int, std::string_view bytes) override {
        writes.emplace_back(bytes);
        return writes.size() == failing_write ? error::device_fault : error::none;
    }
    ErrorCode close(int) override {
        ++closes;
        return close_result;
    }

    std::vector<std::string> writes;
    std::size_t failing_write = 0;  // 1-based; 0: none fails
    ErrorCode close_result = error::none;
    int closes = 0;
};

struct SpooledPrinterTest : ::testing::Test {
    testing::ScriptedHost scripted;
    RecordingJob job;
    platform::Host host{scripted.display, scripted.keyboard, scripted.streams, scripted.files, job,
                        scripted.clock,   scripted.process};
    Console console{host};

    // A form feed and 40 lines of 20 characters: 881 bytes on paper.
    void print_lines() {
        write_text(console, "\f");
        for (int i = 0; i < 40; ++i) write_line(console, std::string(20, static_cast<char>('a' + i % 26)));
    }
    std::string printed() const {
        std::string all;
        for (const std::string& block : job.writes) all += block;
        return all;
    }
};

TEST_F(SpooledPrinterTest, BytesGoInBlocksAndTheLastAtTheClose) {
    open_output(console, "LPT1:");
    print_lines();
    EXPECT_EQ(job.writes.size(), 1u) << "one full block so far";
    close_all_channels(console);
    ASSERT_EQ(job.writes.size(), 2u);
    EXPECT_EQ(job.writes[0].size(), file_block_size);
    EXPECT_EQ(job.closes, 1);
    std::string expected = "\f";
    for (int i = 0; i < 40; ++i) expected += std::string(20, static_cast<char>('a' + i % 26)) + "\r\n";
    EXPECT_EQ(printed(), expected) << "what a port device gets, carriage return and line feed per line";
    EXPECT_EQ(console.channel.kind, ChannelKind::Closed);
}

TEST_F(SpooledPrinterTest, AJobTheSpoolerDidNotTakeIsADeviceFaultAtTheClose) {
    job.close_result = error::device_fault;
    open_output(console, "LPT2:");
    print_lines();
    EXPECT_EQ(raised_code([&] { close_all_channels(console); }), error::device_fault);
    EXPECT_EQ(job.closes, 1);
    EXPECT_EQ(console.channel.kind, ChannelKind::Closed) << "released, so nothing closes it twice";
    close_all_channels(console);
    EXPECT_EQ(job.closes, 1);
}

TEST_F(SpooledPrinterTest, AFailedBlockClosesTheJobOnce) {
    job.failing_write = 1;
    job.close_result = error::device_fault;
    open_output(console, "LPT1:");
    EXPECT_EQ(raised_code([&] { print_lines(); }), error::device_fault);
    EXPECT_EQ(job.closes, 1);
    EXPECT_EQ(console.channel.kind, ChannelKind::Closed);
    close_all_channels(console);
    EXPECT_EQ(job.closes, 1);
    EXPECT_EQ(job.writes.size(), 1u);
}

TEST_F(SpooledPrinterTest, NothingWrittenIsNoBlock) {
    open_output(console, "LPT3:");
    close_all_channels(console);
    EXPECT_TRUE(job.writes.empty());
    EXPECT_EQ(job.closes, 1);
}

}  // namespace
}  // namespace zolt::console
