// The output channel on a printer port that is a spooler job: the bytes the
// port device would get, handed over in blocks, and the job's end reported.

#include <string>

#include <gtest/gtest.h>

#include "console/console.hpp"
#include "console/output_channel.hpp"
#include "support/raised.hpp"
#include "support/scripted_host.hpp"

namespace zolt::console {
namespace {

using testing::raised_code;

// Every port a spooler job.
struct SpooledPrinterTest : ::testing::Test {
    // Runs after console has been constructed but before a test opens a port, so open_output
    // already finds the port marked as spooled.
    SpooledPrinterTest() {
        for (auto& port : scripted.printers.ports) port.spooled = true;
    }
    // Must stay declared before console, which is built from scripted.host and is destroyed first.
    testing::ScriptedHost scripted;
    Console console{scripted.host};

    // A form feed and 40 lines of 20 characters: 881 bytes on paper.
    void print_lines() {
        write_text(console, "\f");
        // Each line is 20 characters plus carriage return and line feed, so the total is 1 + 40 *
        // 22 = 881. The letter changes from line to line, which makes lost or reordered blocks
        // visible.
        for (int i = 0; i < 40; ++i) write_line(console, std::string(20, static_cast<char>('a' + i % 26)));
    }
    // Joins the blocks in the order they arrived, so that the content can be checked apart from
    // where it was split.
    static std::string printed(const testing::ScriptedPrinterPorts::Port& job) {
        std::string all;
        for (const std::string& block : job.writes) all += block;
        return all;
    }
};

TEST_F(SpooledPrinterTest, BytesGoInBlocksAndTheLastAtTheClose) {
    const auto& job = scripted.printers.port(1);
    open_output(console, "LPT1:");
    print_lines();
    EXPECT_EQ(job.writes.size(), 1u) << "one full block so far";
    close_all_channels(console);
    // An assertion that ends the test, because writes[0] below needs the block to exist.
    ASSERT_EQ(job.writes.size(), 2u);
    EXPECT_EQ(job.writes[0].size(), file_block_size);
    EXPECT_EQ(job.closes, 1);
    std::string expected = "\f";
    for (int i = 0; i < 40; ++i) expected += std::string(20, static_cast<char>('a' + i % 26)) + "\r\n";
    EXPECT_EQ(printed(job), expected) << "what a port device gets, carriage return and line feed per line";
    EXPECT_EQ(console.channel.kind, ChannelKind::Closed);
}

// The blocks themselves are accepted, and the fault comes only from the job's close. The channel
// has to be marked Closed although the close raises an error, which makes the second
// close_all_channels do nothing.
TEST_F(SpooledPrinterTest, AJobTheSpoolerDidNotTakeIsADeviceFaultAtTheClose) {
    auto& job = scripted.printers.port(2);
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
    auto& job = scripted.printers.port(1);
    job.write_failure = error::device_fault;  // from the first block on
    job.close_result = error::device_fault;
    open_output(console, "LPT1:");
    // The fault surfaces while printing, as soon as the first block fills up. That failure closes
    // the job by itself, and the later close neither sends the remaining bytes nor closes again.
    EXPECT_EQ(raised_code([&] { print_lines(); }), error::device_fault);
    EXPECT_EQ(job.closes, 1);
    EXPECT_EQ(console.channel.kind, ChannelKind::Closed);
    close_all_channels(console);
    EXPECT_EQ(job.closes, 1);
    // The refused block is still recorded as a write, so 1 means that no second attempt followed.
    EXPECT_EQ(job.writes.size(), 1u);
}

// Closing with nothing buffered must not hand over an empty block, yet the opened job still has to
// be closed once.
TEST_F(SpooledPrinterTest, NothingWrittenIsNoBlock) {
    const auto& job = scripted.printers.port(3);
    open_output(console, "LPT3:");
    close_all_channels(console);
    EXPECT_TRUE(job.writes.empty());
    EXPECT_EQ(job.closes, 1);
}

}  // namespace
}  // namespace zolt::console
