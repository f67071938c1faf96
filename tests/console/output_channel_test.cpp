// Output channel 1 on its three destinations: files and printer ports of
// the scripted host, and the screen model. What the Linux file system makes
// of the names and failures is tested in tests/platform.

#include <string>

#include <gtest/gtest.h>

#include "console/console.hpp"
#include "console/errors.hpp"
#include "console/output_channel.hpp"
#include "console/screen.hpp"
#include "support/raised.hpp"
#include "support/scripted_host.hpp"

namespace zolt::console {
namespace {

using testing::raised_code;

struct OutputChannelTest : ::testing::Test {
    testing::ScriptedHost scripted;
    testing::ScriptedFileSystem& files = scripted.files;
    Console console{scripted.host};
};

// --- Device names ------------------------------------------------------

struct DeviceCase {
    std::string name;
    ChannelKind kind;  // Closed: the open raises `code`
    int port_or_code;
};

TEST_F(OutputChannelTest, RecognisesDeviceNames) {
    const DeviceCase cases[] = {
        {"scrn:", ChannelKind::Screen, 0},
        {"SCRN:", ChannelKind::Screen, 0},
        {"Scrn:", ChannelKind::Screen, 0},
        {"scrn:anything", ChannelKind::Screen, 0},
        {"lpt1:", ChannelKind::Printer, 1},
        {"LPT2:", ChannelKind::Printer, 2},
        {"Lpt3:", ChannelKind::Printer, 3},
        {"scrn", ChannelKind::DiskFile, 0},
        {"lpt1.txt", ChannelKind::DiskFile, 0},
        {"LPT1::", ChannelKind::Closed, error::bad_file_name},
        {"lpt2:x", ChannelKind::Closed, error::bad_file_name},
        {"LPT4:", ChannelKind::Closed, error::bad_file_name},
        {"LPT0:", ChannelKind::Closed, error::bad_file_name},
        {"LPT:", ChannelKind::Closed, error::bad_file_name},
        {"LPT12:", ChannelKind::Closed, error::bad_file_name},
        {"LPTa:", ChannelKind::Closed, error::bad_file_name},
        {"", ChannelKind::Closed, error::bad_file_name_or_number},
        {"*.txt", ChannelKind::Closed, error::bad_file_name},
        {"a?.txt", ChannelKind::Closed, error::bad_file_name},
    };
    for (const DeviceCase& c : cases) {
        Console fresh{scripted.host};
        const int code = raised_code([&] { open_output(fresh, c.name); });
        EXPECT_EQ(fresh.channel.kind, c.kind) << c.name;
        if (c.kind == ChannelKind::Closed) {
            EXPECT_EQ(code, c.port_or_code) << c.name;
        }
        if (c.kind == ChannelKind::Printer) {
            EXPECT_EQ(fresh.channel.port, c.port_or_code) << c.name;
            EXPECT_EQ(fresh.channel.width, 80) << c.name;
        }
        close_all_channels(fresh);
    }
    for (const auto& port : scripted.printers.ports) {
        EXPECT_TRUE(port.writes.empty()) << "opening a printer prints nothing";
        EXPECT_EQ(port.closes, 1);
    }
    EXPECT_TRUE(files.entries.contains("C:\\WORK\\SCRN"));
    EXPECT_TRUE(files.entries.contains("C:\\WORK\\LPT1.TXT"));
    EXPECT_TRUE(files.open_handles.empty());
}

// --- Files -------------------------------------------------------------

TEST_F(OutputChannelTest, AFileGetsExactlyTheBytesWritten) {
    open_output(console, "year.txt");
    write_text(console, "\x0c");
    write_line(console, "January 2024");
    write_text(console, "a");
    write_text(console, "b");
    write_line(console, "");
    write_text(console, std::string(200, 'x'));  // a file has no width
    write_text(console, std::string("\x1a\xff\x00", 3));
    close_all_channels(console);
    EXPECT_EQ(console.channel.kind, ChannelKind::Closed);
    EXPECT_EQ(files.bytes_of("C:\\WORK\\YEAR.TXT"),
              "\x0c"
              "January 2024\r\n"
              "ab\r\n" +
                  std::string(200, 'x') + std::string("\x1a\xff\x00", 3));
    EXPECT_TRUE(files.open_handles.empty());
}

TEST_F(OutputChannelTest, AFileIsWrittenIn512ByteBlocks) {
    open_output(console, "blocks.txt");
    const std::string line(35, 'z');
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        write_line(console, line);
        expected += line + "\r\n";
        EXPECT_EQ(files.bytes_of("C:\\WORK\\BLOCKS.TXT").size(), expected.size() / 512 * 512) << "after line " << i;
    }
    close_all_channels(console);
    EXPECT_EQ(files.bytes_of("C:\\WORK\\BLOCKS.TXT"), expected);
    EXPECT_EQ(files.write_sizes, (std::vector<std::size_t>{512, 512, expected.size() - 1024}));
}

// Texts of every length, long ones straight from the text in whole blocks:
// after each write the file holds every whole block so far, nothing more.
TEST_F(OutputChannelTest, TextsOfAnyLengthGoOutInWhole512ByteBlocks) {
    open_output(console, "blocks.txt");
    std::string expected;
    char letter = 'a';
    const std::size_t sizes[] = {1, 511, 512, 513, 1500, 3000, 1024, 100, 412, 2047};
    for (const std::size_t size : sizes) {
        const std::string text(size, letter++);
        write_text(console, text);
        expected += text;
        EXPECT_EQ(files.bytes_of("C:\\WORK\\BLOCKS.TXT"), expected.substr(0, expected.size() / 512 * 512))
            << "after " << size;
    }
    close_all_channels(console);
    EXPECT_EQ(files.bytes_of("C:\\WORK\\BLOCKS.TXT"), expected);
}

TEST_F(OutputChannelTest, AnExistingFileIsCutBeforeALongTextsFirstBlock) {
    files.entries["C:\\WORK\\YEAR.TXT"].bytes = std::string(5000, 'O');
    open_output(console, "year.txt");
    write_text(console, std::string(1500, 'n'));
    EXPECT_EQ(files.bytes_of("C:\\WORK\\YEAR.TXT"), std::string(1024, 'n'));
    close_all_channels(console);
    EXPECT_EQ(files.bytes_of("C:\\WORK\\YEAR.TXT"), std::string(1500, 'n'));
}

TEST_F(OutputChannelTest, AnExistingFileIsUntouchedUntilTheFirstBlockThenReplaced) {
    const std::string old_calendar(5000, 'O');
    files.entries["C:\\WORK\\YEAR.TXT"].bytes = old_calendar;

    open_output(console, "year.txt");
    EXPECT_EQ(files.bytes_of("C:\\WORK\\YEAR.TXT"), old_calendar);
    write_text(console, std::string(500, 'n'));
    EXPECT_EQ(files.bytes_of("C:\\WORK\\YEAR.TXT"), old_calendar);
    write_text(console, std::string(100, 'n'));
    EXPECT_EQ(files.bytes_of("C:\\WORK\\YEAR.TXT"), std::string(512, 'n'));  // cut, then the first block
    close_all_channels(console);

    EXPECT_EQ(files.bytes_of("C:\\WORK\\YEAR.TXT"), std::string(600, 'n'));
    EXPECT_EQ(files.entries.size(), 1u);
}

TEST_F(OutputChannelTest, AnExistingFileWithNothingWrittenStaysAsItWas) {
    files.entries["C:\\WORK\\YEAR.TXT"].bytes = "old";
    files.truncate_failure = error::device_io_error;  // a cut would fail the close
    open_output(console, "year.txt");
    close_all_channels(console);
    EXPECT_EQ(files.bytes_of("C:\\WORK\\YEAR.TXT"), "old");
    EXPECT_TRUE(files.write_sizes.empty());
}

TEST_F(OutputChannelTest, AMissingFileIsCreatedUnderItsFullName) {
    open_output(console, "calendar1990");
    write_line(console, "1990");
    close_all_channels(console);
    EXPECT_EQ(files.bytes_of("C:\\WORK\\CALENDAR.199"), "1990\r\n");
    EXPECT_EQ(files.entries.size(), 1u);
}

// Whatever the file system refuses the open with ends the program with that
// code, the channel closed and nothing created.
TEST_F(OutputChannelTest, OpeningFailuresEndWithTheFileSystemsCode) {
    for (const ErrorCode code : {error::path_not_found, error::path_file_access_error, error::too_many_files,
                                 error::permission_denied, error::disk_not_ready, error::disk_media_error}) {
        files.open_failures["C:\\WORK\\YEAR.TXT"] = code;
        EXPECT_EQ(raised_code([&] { open_output(console, "year.txt"); }), code);
        EXPECT_EQ(console.channel.kind, ChannelKind::Closed);
    }
    EXPECT_EQ(raised_code([&] { open_output(console, "z:year.txt"); }), error::device_unavailable);
    EXPECT_EQ(console.channel.kind, ChannelKind::Closed);
    EXPECT_TRUE(files.entries.empty());
}

// The state of the channel and of the file's handle.
std::string channel_state(const Console& console, const testing::ScriptedFileSystem& files, int handle) {
    return std::string(files.open_handles.contains(handle) ? "handle open" : "handle closed") +
           (console.channel.kind == ChannelKind::Closed ? " released" : " still open");
}

// On a disk with room for 1000 bytes: the code raised while writing `size`
// bytes in pieces of `piece` and the state right after, then the code raised
// by the close that follows and the state after it.
std::string fill_limited_disk(Console& console, testing::ScriptedFileSystem& files, std::size_t size,
                              std::size_t piece = 10) {
    files.free_space = 1000;
    open_output(console, "year.txt");
    const int handle = console.channel.handle;
    const int writing = raised_code([&] {
        for (std::size_t done = 0; done < size; done += piece) write_text(console, std::string(piece, 'w'));
    });
    const std::string after_writing = channel_state(console, files, handle);
    const int closing = raised_code([&] { close_all_channels(console); });
    return "writing " + std::to_string(writing) + ", " + after_writing + "; closing " + std::to_string(closing) + ", " +
           channel_state(console, files, handle);
}

TEST_F(OutputChannelTest, AFullDiskWhileWritingIsDiskFullWithTheFileClosed) {
    EXPECT_EQ(fill_limited_disk(console, files, 3000),
              "writing 61, handle closed released; closing 0, handle closed released");
    EXPECT_EQ(files.bytes_of("C:\\WORK\\YEAR.TXT"), std::string(1000, 'w'));  // the pages written stay
}

TEST_F(OutputChannelTest, AFullDiskWhileWritingALongTextIsDiskFullWithTheFileClosed) {
    EXPECT_EQ(fill_limited_disk(console, files, 3000, 3000),
              "writing 61, handle closed released; closing 0, handle closed released");
    EXPECT_EQ(files.bytes_of("C:\\WORK\\YEAR.TXT"), std::string(1000, 'w'));
}

TEST_F(OutputChannelTest, AFullDiskAtTheLastBlockRaisesOnce) {
    std::string outcome = fill_limited_disk(console, files, 1010);
    // The error report closes the channel again: nothing more happens.
    outcome += "; again " + std::to_string(raised_code([&] { close_all_channels(console); }));
    EXPECT_EQ(outcome, "writing 0, handle open still open; closing 61, handle closed released; again 0");
    EXPECT_EQ(files.bytes_of("C:\\WORK\\YEAR.TXT"), std::string(1000, 'w'));
}

// A failing step's own code ends the program, the file closed and the
// channel released.
TEST_F(OutputChannelTest, AFailedCutOrWriteEndsWithItsCodeAndTheFileClosed) {
    files.entries["C:\\WORK\\YEAR.TXT"].bytes = "old";
    files.truncate_failure = error::permission_denied;
    open_output(console, "year.txt");
    EXPECT_EQ(raised_code([&] { write_text(console, std::string(600, 'n')); }), error::permission_denied);
    EXPECT_EQ(console.channel.kind, ChannelKind::Closed);
    EXPECT_TRUE(files.open_handles.empty());
    EXPECT_EQ(files.bytes_of("C:\\WORK\\YEAR.TXT"), "old");

    files.truncate_failure = error::none;
    files.write_failure = error::device_io_error;
    open_output(console, "year.txt");
    EXPECT_EQ(raised_code([&] { write_text(console, std::string(600, 'n')); }), error::device_io_error);
    EXPECT_EQ(console.channel.kind, ChannelKind::Closed);
    EXPECT_TRUE(files.open_handles.empty());
}

TEST_F(OutputChannelTest, AFailedCloseEndsWithItsCode) {
    files.close_failure = error::disk_full;
    open_output(console, "year.txt");
    write_line(console, "January");
    EXPECT_EQ(raised_code([&] { close_all_channels(console); }), error::disk_full);
    EXPECT_EQ(console.channel.kind, ChannelKind::Closed);
    EXPECT_EQ(files.bytes_of("C:\\WORK\\YEAR.TXT"), "January\r\n");
}

TEST_F(OutputChannelTest, ACharacterDeviceGetsEveryByteButCode26ByTheEndOfEachWrite) {
    files.entries["C:/DEV/TTY"].character_device = true;  // a terminal named as a file
    open_output(console, "/dev/tty");
    EXPECT_TRUE(console.channel.character_device);
    EXPECT_FALSE(console.channel.truncate_pending);
    write_text(console,
               "a\x1a"
               "b");
    EXPECT_EQ(files.bytes_of("C:/DEV/TTY"), "ab");
    write_line(console, std::string(100, 'c'));  // a character device has no width
    EXPECT_EQ(files.bytes_of("C:/DEV/TTY"), "ab" + std::string(100, 'c') + "\r\n");
    write_text(console, std::string(600, 'd'));  // in pieces of a block at most
    close_all_channels(console);
    EXPECT_EQ(files.write_sizes, (std::vector<std::size_t>{2, 102, 512, 88}));
    EXPECT_TRUE(files.open_handles.empty());
}

// A character device that refuses bytes fails as a device, whatever code
// the file system gives, and so does its close.
TEST_F(OutputChannelTest, ACharacterDeviceThatFailsIsADeviceIoError) {
    files.entries["C:/DEV/TTY"].character_device = true;
    files.write_failure = error::path_file_access_error;
    open_output(console, "/dev/tty");
    EXPECT_EQ(raised_code([&] { write_line(console, "January"); }), error::device_io_error);
    EXPECT_EQ(console.channel.kind, ChannelKind::Closed);
    EXPECT_TRUE(files.open_handles.empty());

    files.write_failure = error::none;
    files.free_space = 3;  // takes fewer bytes than it was given
    open_output(console, "/dev/tty");
    EXPECT_EQ(raised_code([&] { write_line(console, "January"); }), error::device_io_error);

    files.free_space = std::nullopt;
    files.close_failure = error::disk_full;
    open_output(console, "/dev/tty");
    EXPECT_EQ(raised_code([&] { close_all_channels(console); }), error::device_io_error);
}

// --- Printers ----------------------------------------------------------

struct PrinterChannelTest : OutputChannelTest {
    // What printer port `number` received, each of its writes one byte.
    std::string printed(int number = 1) {
        for (const std::string& write : scripted.printers.port(number).writes) EXPECT_EQ(write.size(), 1u);
        return scripted.printers.port(number).received;
    }
};

TEST_F(PrinterChannelTest, APrinterGetsCrLfLineEndsAndTheFormFeed) {
    open_output(console, "LPT1:");
    write_text(console, "\x0c");
    write_line(console, "January 2024");
    write_line(console, "");
    write_text(console, "\x0c");
    close_all_channels(console);
    EXPECT_EQ(printed(),
              "\x0c"
              "January 2024\r\n"
              "\r\n"
              "\x0c");
    EXPECT_EQ(scripted.printers.port(1).closes, 1);
}

TEST_F(PrinterChannelTest, APrinterBreaksTheLineAtColumn80) {
    open_output(console, "lpt1:");
    write_line(console, std::string(80, 'A'));  // leaves an empty line on paper
    write_text(console, std::string(85, 'B'));  // broken after 80
    write_line(console, "");
    write_text(console, std::string(70, 'C'));
    write_text(console, std::string(20, 'D'));  // does not fit: a line end first
    EXPECT_EQ(console.channel.ports[1].column, 20);
    write_line(console, "");
    write_text(console, std::string(70, 'E'));
    write_text(console, std::string(10, 'F'));  // fits exactly, then the break at 80
    const std::string expected = std::string(80, 'A') + "\r\n\r\n" + std::string(80, 'B') + "\r\n" +
                                 std::string(5, 'B') + "\r\n" + std::string(70, 'C') + "\r\n" + std::string(20, 'D') +
                                 "\r\n" + std::string(70, 'E') + std::string(10, 'F') + "\r\n";
    EXPECT_EQ(printed(), expected);
    EXPECT_EQ(console.channel.ports[1].column, 0);
}

TEST_F(PrinterChannelTest, ThePortColumnCountsPrintableCharactersOnly) {
    open_output(console, "LPT1:");
    write_text(console, "abc\x0c\x07");
    EXPECT_EQ(console.channel.ports[1].column, 3);
    write_text(console, "\x08\x08");
    EXPECT_EQ(console.channel.ports[1].column, 1);
    write_text(console, "\x08\x08");
    EXPECT_EQ(console.channel.ports[1].column, 0);
    write_line(console, "xyz");
    EXPECT_EQ(console.channel.ports[1].column, 0);
    EXPECT_EQ(printed(), "abc\x0c\x07\x08\x08\x08\x08xyz\r\n");
}

// The column belongs to the port, not to the channel: a port opened again
// goes on from where its last text ended.
TEST_F(PrinterChannelTest, APortKeepsItsColumnWhenTheChannelIsClosedAndOpenedAgain) {
    open_output(console, "LPT1:");
    write_text(console, "abc");
    close_all_channels(console);
    open_output(console, "LPT1:");
    EXPECT_EQ(console.channel.ports[1].column, 3);
    write_text(console, std::string(78, 'x'));  // 3 + 78 > 80: a line end first
    close_all_channels(console);
    EXPECT_EQ(printed(), "abc\r\n" + std::string(78, 'x'));
}

// A carriage return brings its line feed at once; only the line end's own
// line feed is then held back, and a line feed in the text is sent.
TEST_F(PrinterChannelTest, OnlyTheLineEndsLineFeedIsHeldBackAfterACarriageReturn) {
    open_output(console, "LPT1:");
    write_text(console, "a\rb\r\nc");
    write_line(console, "");
    EXPECT_EQ(printed(), "a\r\nb\r\n\nc\r\n");
}

// A page goes out as one text with the channel's line ends in it: there
// each ends its line as write_line ends one, on every destination.
TEST_F(PrinterChannelTest, TheChannelsLineEndInsideATextEndsTheLineAsWriteLineDoes) {
    const auto two_lines = [](Console& on) {
        write_text(on, "Jan" + std::string(line_end_text(on.channel)) + "Feb");
        write_line(on, "");
    };
    open_output(console, "LPT1:");
    two_lines(console);
    EXPECT_EQ(console.channel.ports[1].column, 0);
    close_all_channels(console);
    EXPECT_EQ(printed(), "Jan\r\nFeb\r\n");

    open_output(console, "year.txt");
    two_lines(console);
    close_all_channels(console);
    EXPECT_EQ(files.bytes_of("C:\\WORK\\YEAR.TXT"), "Jan\r\nFeb\r\n");

    Console on_screen = start_console(scripted.host);
    open_output(on_screen, "scrn:");
    two_lines(on_screen);
    EXPECT_EQ(scripted.display.trimmed_row(1), "Jan");
    EXPECT_EQ(scripted.display.trimmed_row(2), "Feb");
    EXPECT_EQ(on_screen.screen.row, 3);
    EXPECT_EQ(on_screen.screen.column, 1);
}

TEST_F(PrinterChannelTest, AMissingPortIsUnavailableBeforeAnythingIsPrinted) {
    scripted.printers.port(2).present = false;
    EXPECT_EQ(raised_code([&] { open_output(console, "LPT2:"); }), error::device_unavailable);
    EXPECT_EQ(console.channel.kind, ChannelKind::Closed);
    EXPECT_TRUE(scripted.printers.port(2).writes.empty());
}

TEST_F(PrinterChannelTest, APrinterThatFailsEndsWithItsDeviceMessage) {
    for (const ErrorCode code : {error::device_fault, error::out_of_paper, error::device_timeout}) {
        scripted.printers.port(1).write_failure = code;
        scripted.printers.port(1).writes_before_failure = scripted.printers.port(1).writes.size() + 3;
        open_output(console, "LPT1:");
        EXPECT_EQ(raised_code([&] { write_line(console, "January"); }), code);
        EXPECT_EQ(scripted.printers.port(1).writes.size(), scripted.printers.port(1).writes_before_failure + 1)
            << "nothing sent after the failing byte";
        close_all_channels(console);
        EXPECT_EQ(console.channel.kind, ChannelKind::Closed);
        EXPECT_FALSE(scripted.printers.port(1).is_open);
    }
}

// --- The screen device -------------------------------------------------

struct ScreenChannelTest : ::testing::Test {
    testing::ScriptedHost scripted;
    Console console = start_console(scripted.host);
};

TEST_F(ScreenChannelTest, OpeningTheScreenWritesAndClearsNothing) {
    screen_write(console.screen, "before\r");
    open_output(console, "scrn:");
    EXPECT_EQ(console.channel.kind, ChannelKind::Screen);
    EXPECT_EQ(console.channel.width, 80);
    EXPECT_EQ(scripted.display.trimmed_row(1), "before");
    EXPECT_EQ(console.screen.row, 2);
    EXPECT_EQ(console.screen.column, 1);
}

TEST_F(ScreenChannelTest, ScreenOutputFollowsTheScreenRules) {
    open_output(console, "scrn:");
    write_line(console, "January 2024");
    EXPECT_EQ(scripted.display.trimmed_row(1), "January 2024");
    EXPECT_EQ(console.screen.row, 2);  // the line end is a carriage return: a new line
    EXPECT_EQ(console.screen.column, 1);

    write_line(console, std::string(80, '-'));  // exactly as wide: one new line, not two
    EXPECT_EQ(console.screen.row, 3);

    write_text(console, std::string(75, 'a'));
    write_text(console, "0123456789");  // does not fit: a line end first
    EXPECT_EQ(scripted.display.trimmed_row(3), std::string(75, 'a'));
    EXPECT_EQ(scripted.display.trimmed_row(4), "0123456789");
    write_text(console, std::string(70, 'b'));  // fits exactly: on the same row
    EXPECT_EQ(scripted.display.trimmed_row(4), "0123456789" + std::string(70, 'b'));

    write_text(console, "\x0c");  // the form feed clears the display
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(scripted.display.trimmed_row(row), "") << row;
    EXPECT_EQ(console.screen.row, 1);
    EXPECT_EQ(console.screen.column, 1);
    close_all_channels(console);
    EXPECT_EQ(console.channel.kind, ChannelKind::Closed);
}

}  // namespace
}  // namespace zolt::console
