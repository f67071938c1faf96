/*
 * Ends a console program by error, normally or by a signal, and checks the exit status and what
 * reaches the display, standard output and files. The tests build a console on a scripted host
 * whose process reports its exit by throwing ProgramExit; exit_status turns that back into a
 * number, so checks can go on after the program is over. Where a file channel is open, its text is
 * still held in memory when the ending starts, so the ending itself has to write it out and close
 * the channel. FullDisk makes that last write fail, while the signal test works in a real
 * temporary directory.
 */
#include "console/program_end.hpp"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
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

// Runs an ending that must not return: ProgramExit is caught and its status handed back. An ending
// that does return is recorded as a failure and gives -1, which equals none of the statuses
// expected here (0, 255, 128 + signal). Exceptions of other types pass through to the caller.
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
// The address halves 0x1234 and 0xABCD appear as four upper-case hex digits each, and the five
// blanks after ZOLT are part of the expected bytes.
const std::string path_not_found_line = "Path not found in module ZOLT     at address 1234:ABCD";

struct ReportCase {
    RunError error;
    std::string bytes;
};

TEST(ErrorReport, GoesByteForByteToRedirectedStandardOutputWithNoKeyWait) {
    // Small address parts keep their leading zeros (0x00FF gives 00FF), and code 200 shows the
    // fallback text for a code without a message of its own.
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
    // Leaves the cursor in the middle of row 1, so the report has to move to row 2 before it
    // writes.
    write_console_text(console, "Year(1899-2031)? 20");
    // Two batches: the first stands for keys pressed before the message, which must be thrown
    // away, the second for the key that answers the wait.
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
    // No line end follows 20, so the read runs out of input and raises the error that is then
    // reported.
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
    // The 35 characters stop inside ZOLT, so the check does not depend on the address where the
    // read failed.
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
    // Taken after the text is written, so the rise checked below comes from end_program.
    const int flushes = scripted.display.flushes;
    EXPECT_EQ(exit_status([&] { end_program(console); }), 0);
    EXPECT_EQ(scripted.display.trimmed_row(1), "x");
    EXPECT_EQ(scripted.display.trimmed_row(2), "");
    EXPECT_EQ(scripted.streams.output, "");
    EXPECT_EQ(scripted.process.sleeps, 0);
    EXPECT_GT(scripted.display.flushes, flushes);  // what the display shows is sent before the end
}

// Drive C with an empty root directory whose files take no byte: a full disk.
struct FullDisk final : platform::FileSystem {
    bool drive_exists(char drive_letter) override { return drive_letter == 'C'; }
    std::optional<std::vector<std::string>> current_directory(char) override { return {{}}; }
    platform::FoundFile find_first(std::string_view) override { return {}; }
    platform::OpenedFile open_output(std::string_view) override { return {.handle = 7}; }
    ErrorCode truncate(int) override { return error::none; }
    // Takes 0 bytes yet gives no error code, so the caller has to recognise the full disk by the
    // short count.
    platform::WriteResult write(int, std::string_view) override {
        ++writes;
        return {0, error::none};
    }
    ErrorCode close(int) override {
        ++closes;
        return error::none;
    }
    int writes = 0;
    int closes = 0;
};

struct FullDiskHost {
    FullDiskHost() { scripted.streams.output_console = false; }
    ScriptedHost scripted;
    FullDisk disk;
    // Members are built in the order they are declared, so scripted and disk must stay above the
    // host that is put together from them.
    platform::Host host{scripted.display,  scripted.keyboard, scripted.streams, disk,
                        scripted.printers, scripted.clock,    scripted.process};
};

TEST(NormalEnd, ALastBlockThatCannotBeWrittenIsReportedOnceWithStatus255) {
    FullDiskHost full;
    Console console = start_console(full.host);
    open_output(console, "year.txt");
    // These seven characters stay in the channel's block; the single write counted below is the
    // attempt made when the program ends.
    write_text(console, "January");
    EXPECT_EQ(exit_status([&] { end_program(console); }), 255);
    EXPECT_THAT(full.scripted.streams.output,
                ::testing::MatchesRegex("\r\nDisk full in module ZOLT     at address [0-9A-F]{4}:[0-9A-F]{4}\r\n"));
    EXPECT_EQ(full.disk.writes, 1);
    EXPECT_EQ(full.disk.closes, 1);
}

TEST(ErrorReport, AChannelThatFailsToCloseIsNotReportedAgain) {
    FullDiskHost full;
    Console console = start_console(full.host);
    open_output(console, "year.txt");
    write_text(console, "January");
    EXPECT_EQ(exit_status([&] { end_with_error(console, path_not_found); }), 255);
    // The failed close adds no Disk full report: the first error is the only one shown.
    EXPECT_EQ(full.scripted.streams.output, "\r\n" + path_not_found_line + "\r\n");
    EXPECT_EQ(full.disk.closes, 1);
}

// Told to end by a signal, the program still writes what it holds for a file
// before it goes, and ends by the signal (a shell sees 128 + its number).
TEST(EndBySignal, WritesWhatTheFileChannelHoldsThenEndsByTheSignal) {
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char pattern[] = "/tmp/zolt-signal-XXXXXX";
    const std::string directory = mkdtemp(pattern);
    // The channel is opened as held.txt, but the file is looked for under its upper-case name.
    const std::string file = directory + "/HELD.TXT";
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(directory.c_str()), 0);
    ScriptedHost scripted;
    Console console = start_console(scripted.host);
    open_output(console, "held.txt");
    write_line(console, "held in the block");
    EXPECT_EQ(exit_status([&] { end_by_signal(console, SIGTERM); }), 128 + SIGTERM);
    EXPECT_EQ(console.channel.kind, ChannelKind::Closed);
    std::ifstream written(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "held in the block\r\n");
    ASSERT_EQ(chdir(previous), 0);
    std::remove(file.c_str());
    rmdir(directory.c_str());
}

}  // namespace
}  // namespace zolt::console
