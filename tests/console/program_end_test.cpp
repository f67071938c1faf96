#include "console/program_end.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include "console/console.hpp"
#include "console/console_output.hpp"
#include "console/output_channel.hpp"
#include "console/prompted_input.hpp"
#include "support/scripted_host.hpp"

namespace zolt::console {
namespace {

using testing::char_key;
using testing::ProgramExit;
using testing::ScriptedHost;

int exit_status(const std::function<void()>& ending) {
    try {
        ending();
    } catch (const ProgramExit& exit) {
        return exit.status;
    }
    ADD_FAILURE() << "the program did not end";
    return -1;
}

const RunError path_not_found{error::path_not_found, 0x1234, 0xABCD};
const std::string path_not_found_line = "Path not found in module ZOLT     at address 1234:ABCD";

struct ReportCase {
    RunError error;
    std::string bytes;
};

TEST(ErrorReport, GoesByteForByteToRedirectedStandardOutputWithNoKeyWait) {
    const ReportCase cases[] = {
        {path_not_found, "\r\n" + path_not_found_line + "\r\n"},
        {{error::input_past_end, 0x0000, 0x00FF},
         "\r\nInput past end of file in module ZOLT     at address 0000:00FF\r\n"},
        {{200, 0xFFFF, 0x0001}, "\r\nUnprintable error in module ZOLT     at address FFFF:0001\r\n"},
    };
    for (const ReportCase& report : cases) {
        ScriptedHost scripted;
        scripted.streams.output_console = false;
        Console console = start_console(scripted.host);
        EXPECT_EQ(exit_status([&] { end_with_error(console, report.error); }), 255);
        EXPECT_EQ(scripted.streams.output, report.bytes);
        EXPECT_EQ(scripted.process.sleeps, 0);
        EXPECT_EQ(scripted.display.trimmed_row(1), "");
    }
}

TEST(ErrorReport, AtAConsoleWaitsForAKeyTypedAfterTheMessage) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    write_console_text(console, "Year(1899-2031)? 20");
    scripted.keyboard.type("typed ahead");
    scripted.keyboard.type({char_key('k')});
    EXPECT_EQ(exit_status([&] { end_with_error(console, path_not_found); }), 255);
    EXPECT_EQ(scripted.display.trimmed_row(1), "Year(1899-2031)? 20");
    EXPECT_EQ(scripted.display.trimmed_row(2), path_not_found_line);
    EXPECT_EQ(scripted.display.trimmed_row(3), "");
    EXPECT_EQ(scripted.display.trimmed_row(4), "Hit any key to return to system");
    EXPECT_EQ(scripted.display.cursor.row, 5);
    EXPECT_EQ(scripted.display.cursor.column, 1);
    EXPECT_EQ(scripted.process.sleeps, 1);
    EXPECT_EQ(scripted.keyboard.discards, 2);  // before the wait and after it
    EXPECT_FALSE(scripted.keyboard.keys_left());
    EXPECT_EQ(scripted.streams.output, "");
}

TEST(ErrorReport, WithOnlyInputRedirectedGoesToTheDisplayWithNoKeyWait) {
    ScriptedHost scripted;
    scripted.streams.input_console = false;
    scripted.streams.input = "20";
    Console console = start_console(scripted.host);
    const int status = exit_status([&] {
        try {
            input_integer(console);
        } catch (const RunError& raised) {
            end_with_error(console, raised);
        }
    });
    EXPECT_EQ(status, 255);
    EXPECT_EQ(scripted.display.trimmed_row(1), "? 20");
    EXPECT_EQ(scripted.display.trimmed_row(2).substr(0, 35), "Input past end of file in module ZO");
    EXPECT_EQ(scripted.display.trimmed_row(3), "");
    EXPECT_EQ(scripted.display.trimmed_row(4), "");
    EXPECT_EQ(scripted.process.sleeps, 0);
    EXPECT_EQ(scripted.streams.output, "");
}

TEST(NormalEnd, WritesNothingAndAwaitsNoKey) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    write_console_text(console, "x");
    const int flushes = scripted.display.flushes;
    EXPECT_EQ(exit_status([&] { end_program(console); }), 0);
    EXPECT_EQ(scripted.display.trimmed_row(1), "x");
    EXPECT_EQ(scripted.display.trimmed_row(2), "");
    EXPECT_EQ(scripted.streams.output, "");
    EXPECT_EQ(scripted.process.sleeps, 0);
    EXPECT_GT(scripted.display.flushes, flushes);  // what the display shows is sent before the end
}

// Drive C on a full disk: its files take no byte. (A second close of the
// file would throw, as the scripted file system takes no closed handle.)
struct FullDiskHost : ScriptedHost {
    FullDiskHost() {
        streams.output_console = false;
        files.free_space = 0;
    }
};

TEST(NormalEnd, ALastBlockThatCannotBeWrittenIsReportedOnceWithStatus255) {
    FullDiskHost full;
    Console console = start_console(full.host);
    open_output(console, "year.txt");
    write_text(console, "January");
    EXPECT_EQ(exit_status([&] { end_program(console); }), 255);
    EXPECT_THAT(full.streams.output,
                ::testing::MatchesRegex("\r\nDisk full in module ZOLT     at address [0-9A-F]{4}:[0-9A-F]{4}\r\n"));
    EXPECT_EQ(full.files.write_sizes.size(), 1u);
    EXPECT_TRUE(full.files.open_handles.empty());
}

TEST(ErrorReport, AChannelThatFailsToCloseIsNotReportedAgain) {
    FullDiskHost full;
    Console console = start_console(full.host);
    open_output(console, "year.txt");
    write_text(console, "January");
    EXPECT_EQ(exit_status([&] { end_with_error(console, path_not_found); }), 255);
    EXPECT_EQ(full.streams.output, "\r\n" + path_not_found_line + "\r\n");
    EXPECT_TRUE(full.files.open_handles.empty());
}

// Told to end by a signal, the program still writes what it holds for a file
// before it goes, and ends by the signal (a shell sees 128 + its number).
TEST(EndBySignal, WritesWhatTheFileChannelHoldsThenEndsByTheSignal) {
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    open_output(console, "held.txt");
    write_line(console, "held in the block");
    EXPECT_EQ(exit_status([&] { end_by_signal(console, SIGTERM); }), 128 + SIGTERM);
    EXPECT_EQ(console.channel.kind, ChannelKind::Closed);
    EXPECT_EQ(scripted.files.bytes_of("C:\\WORK\\HELD.TXT"), "held in the block\r\n");
    EXPECT_TRUE(scripted.files.open_handles.empty());
}

}  // namespace
}  // namespace zolt::console
