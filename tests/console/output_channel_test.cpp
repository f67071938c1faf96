// Output channel 1 on its three destinations: files on the real file system
// in a temporary working directory, printer ports on a pseudo-terminal, and
// the screen model.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "console/console.hpp"
#include "console/errors.hpp"
#include "console/output_channel.hpp"
#include "console/screen.hpp"
#include "support/files.hpp"
#include "support/forked_copy.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/raised.hpp"
#include "support/scripted_host.hpp"

namespace zolt::console {
namespace {

namespace fs = std::filesystem;

using testing::drop_root;
using testing::in_child;
using testing::PseudoTerminal;
using testing::raised_code;
using testing::read_file;
using testing::write_file;

bool handle_is_open(int handle) { return fcntl(handle, F_GETFD) != -1; }

struct OutputChannelTest : ::testing::Test {
    testing::WorkingDirectory work;
    testing::ScriptedHost scripted;
    Console console{scripted.host};
};

// --- Device names ------------------------------------------------------

struct DeviceCase {
    std::string name;
    ChannelKind kind;  // Closed: the open raises `code`
    int port_or_code;
};

TEST_F(OutputChannelTest, RecognisesDeviceNames) {
    PseudoTerminal printer(PseudoTerminal::Mode::AsOpened);
    for (auto& paths : scripted.printers.devices.paths) paths = {printer.device_path()};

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
    EXPECT_EQ(printer.read(1, std::chrono::milliseconds(0)), "");  // opening a printer prints nothing
    EXPECT_TRUE(fs::exists(work.path / "SCRN"));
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
    EXPECT_EQ(read_file(work.path / "YEAR.TXT"),
              "\x0c"
              "January 2024\r\n"
              "ab\r\n" +
                  std::string(200, 'x') + std::string("\x1a\xff\x00", 3));
}

TEST_F(OutputChannelTest, AFileIsWrittenIn512ByteBlocks) {
    const fs::path file = work.path / "BLOCKS.TXT";
    open_output(console, "blocks.txt");
    const std::string line(35, 'z');
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        write_line(console, line);
        expected += line + "\r\n";
        EXPECT_EQ(fs::file_size(file), expected.size() / 512 * 512) << "after line " << i;
    }
    close_all_channels(console);
    EXPECT_EQ(read_file(file), expected);
}

// Texts of every length, long ones straight from the text in whole blocks:
// after each write the file holds every whole block so far, nothing more.
TEST_F(OutputChannelTest, TextsOfAnyLengthGoOutInWhole512ByteBlocks) {
    const fs::path file = work.path / "BLOCKS.TXT";
    open_output(console, "blocks.txt");
    std::string expected;
    char letter = 'a';
    const std::size_t sizes[] = {1, 511, 512, 513, 1500, 3000, 1024, 100, 412, 2047};
    for (const std::size_t size : sizes) {
        const std::string text(size, letter++);
        write_text(console, text);
        expected += text;
        EXPECT_EQ(fs::file_size(file), expected.size() / 512 * 512) << "after " << size;
        EXPECT_EQ(read_file(file), expected.substr(0, expected.size() / 512 * 512)) << "after " << size;
    }
    close_all_channels(console);
    EXPECT_EQ(read_file(file), expected);
}

TEST_F(OutputChannelTest, AnExistingFileIsCutBeforeALongTextsFirstBlock) {
    const fs::path file = work.path / "year.txt";
    write_file(file, std::string(5000, 'O'));
    open_output(console, "year.txt");
    write_text(console, std::string(1500, 'n'));
    EXPECT_EQ(read_file(file), std::string(1024, 'n'));
    close_all_channels(console);
    EXPECT_EQ(read_file(file), std::string(1500, 'n'));
}

TEST_F(OutputChannelTest, AnExistingFileIsUntouchedUntilTheFirstBlockThenReplaced) {
    const fs::path file = work.path / "year.txt";
    const std::string old_calendar(5000, 'O');
    write_file(file, old_calendar);

    open_output(console, "YEAR.TXT");  // the existing year.txt, in any case
    EXPECT_EQ(read_file(file), old_calendar);
    write_text(console, std::string(500, 'n'));
    EXPECT_EQ(read_file(file), old_calendar);
    write_text(console, std::string(100, 'n'));
    EXPECT_EQ(read_file(file), std::string(512, 'n'));  // cut, then the first block
    close_all_channels(console);

    EXPECT_EQ(read_file(file), std::string(600, 'n'));
    EXPECT_EQ(std::distance(fs::directory_iterator(work.path), fs::directory_iterator()), 1);
}

TEST_F(OutputChannelTest, AnExistingFileWithNothingWrittenStaysAsItWas) {
    write_file(work.path / "year.txt", "old");
    open_output(console, "year.txt");
    close_all_channels(console);
    EXPECT_EQ(read_file(work.path / "year.txt"), "old");
}

TEST_F(OutputChannelTest, AMissingFileIsCreatedUnderItsFullName) {
    open_output(console, "calendar1990");
    write_line(console, "1990");
    close_all_channels(console);
    EXPECT_EQ(read_file(work.path / "CALENDAR.199"), "1990\r\n");
}

TEST_F(OutputChannelTest, OpeningFailuresEndWithTheirMessages) {
    fs::create_directory(work.path / "dir");
    write_file(work.path / "file", "");
    EXPECT_EQ(raised_code([&] { open_output(console, "missing\\year.txt"); }), error::path_not_found);
    EXPECT_EQ(raised_code([&] { open_output(console, "file\\year.txt"); }), error::path_not_found);
    EXPECT_EQ(raised_code([&] { open_output(console, "dir"); }), error::path_file_access_error);
    EXPECT_EQ(raised_code([&] { open_output(console, "dir\\"); }), error::path_file_access_error);
    EXPECT_EQ(raised_code([&] { open_output(console, "c:"); }), error::path_file_access_error);
    EXPECT_EQ(raised_code([&] { open_output(console, "missing\\"); }), error::path_not_found);
    EXPECT_EQ(raised_code([&] { open_output(console, "z:year.txt"); }), error::device_unavailable);
    EXPECT_EQ(console.channel.kind, ChannelKind::Closed);
    EXPECT_FALSE(fs::exists(work.path / "MISSING"));
}

TEST_F(OutputChannelTest, AReadOnlyFileIsAPathFileAccessError) {
    write_file(work.path / "year.txt", "keep");
    fs::permissions(work.path / "year.txt", fs::perms(0444));
    const std::string result = in_child([&] {
        // The directory itself must stay reachable, or the refusal would be
        // for the path and not for the file.
        if (!drop_root() || access(work.path.c_str(), X_OK) != 0) return std::string("skip");
        const int code = raised_code([&] { open_output(console, "year.txt"); });
        return std::to_string(code) + (console.channel.kind == ChannelKind::Closed ? " closed" : " open");
    });
    if (result == "skip") GTEST_SKIP() << "cannot run as the user nobody with the temporary directory reachable";
    EXPECT_EQ(result, std::to_string(error::path_file_access_error) + " closed");
    EXPECT_EQ(read_file(work.path / "year.txt"), "keep");
}

// The state of the channel and its handle.
std::string channel_state(const Console& console, int handle) {
    return std::string(handle_is_open(handle) ? "handle open" : "handle closed") +
           (console.channel.kind == ChannelKind::Closed ? " released" : " still open");
}

// In a child with a file size limit of 1000 bytes: the code raised while
// writing `size` bytes in pieces of 10 and the state right after, then the
// code raised by the close that follows and the state after it.
std::string fill_limited_disk(Console& console, std::size_t size, std::size_t piece = 10) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    open_output(console, "year.txt");
    const int handle = console.channel.handle;
    const int writing = raised_code([&] {
        for (std::size_t done = 0; done < size; done += piece) write_text(console, std::string(piece, 'w'));
    });
    const std::string after_writing = channel_state(console, handle);
    const int closing = raised_code([&] { close_all_channels(console); });
    return "writing " + std::to_string(writing) + ", " + after_writing + "; closing " + std::to_string(closing) + ", " +
           channel_state(console, handle);
}

TEST_F(OutputChannelTest, AFullDiskWhileWritingIsDiskFullWithTheFileClosed) {
    const std::string result = in_child([&] { return fill_limited_disk(console, 3000); });
    EXPECT_EQ(result, "writing 61, handle closed released; closing 0, handle closed released");
    EXPECT_EQ(read_file(work.path / "YEAR.TXT"), std::string(1000, 'w'));  // the pages written stay
}

TEST_F(OutputChannelTest, AFullDiskWhileWritingALongTextIsDiskFullWithTheFileClosed) {
    const std::string result = in_child([&] { return fill_limited_disk(console, 3000, 3000); });
    EXPECT_EQ(result, "writing 61, handle closed released; closing 0, handle closed released");
    EXPECT_EQ(read_file(work.path / "YEAR.TXT"), std::string(1000, 'w'));
}

TEST_F(OutputChannelTest, AFullDiskAtTheLastBlockRaisesOnce) {
    const std::string result = in_child([&] {
        std::string outcome = fill_limited_disk(console, 1010);
        // The error report closes the channel again: nothing more happens.
        return outcome + "; again " + std::to_string(raised_code([&] { close_all_channels(console); }));
    });
    EXPECT_EQ(result, "writing 0, handle open still open; closing 61, handle closed released; again 0");
    EXPECT_EQ(read_file(work.path / "YEAR.TXT"), std::string(1000, 'w'));
}

TEST_F(OutputChannelTest, ACharacterDeviceGetsEveryByteButCode26ByTheEndOfEachWrite) {
    open_output(console, "/dev/null");
    EXPECT_TRUE(console.channel.character_device);
    EXPECT_FALSE(console.channel.truncate_pending);
    write_line(console, "January");
    close_all_channels(console);

    PseudoTerminal terminal(PseudoTerminal::Mode::AsOpened);  // a terminal named as a file
    Console device_rt{scripted.host};
    open_output(device_rt, terminal.device_path());
    write_text(device_rt,
               "a\x1a"
               "b");
    terminal.read_until(2, std::chrono::seconds(10));
    EXPECT_EQ(terminal.received(), "ab");
    write_line(device_rt, std::string(100, 'c'));  // a character device has no width
    terminal.read_until(104, std::chrono::seconds(10));
    EXPECT_EQ(terminal.received(), "ab" + std::string(100, 'c') + "\r\n");
    close_all_channels(device_rt);
}

TEST_F(OutputChannelTest, ACharacterDeviceThatFailsIsADeviceIoError) {
    PseudoTerminal terminal(PseudoTerminal::Mode::AsOpened);
    open_output(console, terminal.device_path());
    const int handle = console.channel.handle;
    terminal.hang_up();
    EXPECT_EQ(raised_code([&] { write_line(console, "January"); }), error::device_io_error);
    EXPECT_EQ(console.channel.kind, ChannelKind::Closed);
    EXPECT_FALSE(handle_is_open(handle));
}

// --- Printers ----------------------------------------------------------

struct PrinterChannelTest : OutputChannelTest {
    void SetUp() override { scripted.printers.devices.paths[0] = {printer.device_path()}; }
    // What the printer received once `count` bytes came or a deadline passed.
    std::string printed(std::size_t count) {
        printer.read_until(count, std::chrono::seconds(10));
        return printer.received();
    }
    PseudoTerminal printer{PseudoTerminal::Mode::AsOpened};
};

TEST_F(PrinterChannelTest, APrinterGetsCrLfLineEndsAndTheFormFeed) {
    open_output(console, "LPT1:");
    write_text(console, "\x0c");
    write_line(console, "January 2024");
    write_line(console, "");
    write_text(console, "\x0c");
    close_all_channels(console);
    const std::string expected =
        "\x0c"
        "January 2024\r\n"
        "\r\n"
        "\x0c";
    EXPECT_EQ(printed(expected.size()), expected);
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
    EXPECT_EQ(printed(expected.size()), expected);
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
    EXPECT_EQ(printed(14), "abc\x0c\x07\x08\x08\x08\x08xyz\r\n");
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
    const std::string expected = "abc\r\n" + std::string(78, 'x');
    EXPECT_EQ(printed(expected.size()), expected);
}

// A carriage return brings its line feed at once; only the line end's own
// line feed is then held back, and a line feed in the text is sent.
TEST_F(PrinterChannelTest, OnlyTheLineEndsLineFeedIsHeldBackAfterACarriageReturn) {
    open_output(console, "LPT1:");
    write_text(console, "a\rb\r\nc");
    write_line(console, "");
    const std::string expected = "a\r\nb\r\n\nc\r\n";
    EXPECT_EQ(printed(expected.size()), expected);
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
    EXPECT_EQ(printed(10), "Jan\r\nFeb\r\n");

    open_output(console, "year.txt");
    two_lines(console);
    close_all_channels(console);
    EXPECT_EQ(read_file(work.path / "YEAR.TXT"), "Jan\r\nFeb\r\n");

    Console on_screen = start_console(scripted.host);
    open_output(on_screen, "scrn:");
    two_lines(on_screen);
    EXPECT_EQ(scripted.display.trimmed_row(1), "Jan");
    EXPECT_EQ(scripted.display.trimmed_row(2), "Feb");
    EXPECT_EQ(on_screen.screen.row, 3);
    EXPECT_EQ(on_screen.screen.column, 1);
}

TEST_F(PrinterChannelTest, AMissingPortIsUnavailableBeforeAnythingIsPrinted) {
    scripted.printers.devices.paths[1] = {"/nonexistent/lp1"};
    EXPECT_EQ(raised_code([&] { open_output(console, "LPT2:"); }), error::device_unavailable);
    EXPECT_EQ(console.channel.kind, ChannelKind::Closed);
}

TEST_F(PrinterChannelTest, APrinterThatGoesAwayEndsWithItsDeviceMessage) {
    open_output(console, "LPT1:");
    printer.hang_up();
    EXPECT_EQ(raised_code([&] { write_line(console, "January"); }), error::device_fault);
    close_all_channels(console);
    EXPECT_EQ(console.channel.kind, ChannelKind::Closed);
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
