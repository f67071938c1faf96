// Printing through a pseudo-terminal that stands in for a printer port: the
// program (with its ports pointed at the terminal) prints a whole year, and
// the bytes the printer receives are checked.

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

#include "support/expected_calendar.hpp"
#include "support/files.hpp"
#include "support/output_text.hpp"
#include "support/program_run.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/transcript.hpp"

namespace zolt::testing {
namespace {

using namespace transcript;

// Runs the program against pseudo-terminals and compares what they receive with the expected
// calendar. print_on puts one terminal on one of three ports and keeps reading from it while
// run_with_printers runs the printer build, which takes the port devices as its arguments. Other
// tests use the ordinary program through run_zolt, to compare a file with the print, to name a
// terminal as the output file, or to find no printer. The screen output is compared too, with
// addresses masked where an error report is expected.
RunResult run_with_printers(std::vector<std::string> ports, std::string input, const std::filesystem::path& directory) {
    RunOptions options;
    options.arguments = std::move(ports);
    options.input = StandardInput::of(std::move(input));
    options.working_directory = directory;
    RunResult result = run_program(ZOLT_PRINTER_EXECUTABLE, options);
    result.output = mask_addresses(result.output);
    return result;
}

// Port `port`'s device is the printer, the other two have none; the
// printer reads all the while.
RunResult print_on(PseudoTerminal& printer, int port, std::string input, const std::filesystem::path& directory) {
    // Three empty names, of which one is filled: port 2 gives "", the terminal's path and "".
    std::vector<std::string> ports(3);
    ports[static_cast<std::size_t>(port - 1)] = printer.device_path();
    // The reading has to go on during the run: a terminal buffers only a limited amount, and a
    // program writing a whole year to it could block for good. The input is moved into the run, so
    // the lambda is good for one call.
    return printer.reading_while([&] { return run_with_printers(ports, std::move(input), directory); });
}

// The dialogue up to the port answer, with a small "p" as the destination. Tests that expect an
// error append the report to it.
std::string printer_transcript(int year, const std::string& port) {
    return year_prompt + line(std::to_string(year)) + destination_prompt + line("p") + printer_prompt + line(port);
}

class PrinterPort : public ::testing::TestWithParam<int> {};

TEST_P(PrinterPort, ReceivesTheWholeYearAsAFileDoes) {
    const int port = GetParam();
    TemporaryDirectory directory;
    PseudoTerminal printer(PseudoTerminal::Mode::AsOpened);
    RunResult result = print_on(printer, port, "2024\rp\r" + std::to_string(port) + "\r", directory.path);
    EXPECT_EQ(result.status, 0) << describe(result);
    // Both sides are escaped so that control characters can be read in a failure message.
    EXPECT_EQ(escaped(result.output), escaped(printer_transcript(2024, std::to_string(port))));

    const std::string expected = year_bytes(2024);
    const std::string& printed = printer.received();
    // Must stop the test here, because front() and back() need at least one byte.
    ASSERT_FALSE(printed.empty()) << "nothing printed";
    EXPECT_EQ(printed.front(), '\f') << "the first byte ejects a page";
    EXPECT_EQ(printed.back(), '\f') << "the last month ends with a form feed";
    // One form feed at the start and one after each of the 12 months.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\f'), 13);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), std::count(printed.begin(), printed.end(), '\r'));
    // A terminal that still turned LF into CR LF on output would make CR CR LF of each line end,
    // which this search would find.
    EXPECT_EQ(printed.find("\r\r"), std::string::npos);
    EXPECT_EQ(printed.find("\n\n"), std::string::npos);
    // Compared inside EXPECT_TRUE so that a failure shows the sizes and the first 200 bytes, not
    // two whole calendars.
    EXPECT_TRUE(printed == expected) << "printed " << printed.size() << " bytes, expected " << expected.size()
                                     << "; starts \"" << escaped(printed.substr(0, 200)) << "\"";
    EXPECT_TRUE(printer.settings_unchanged()) << "the terminal's own mode is given back";

    // The same year written to a file is byte for byte what was printed.
    RunOptions options;
    // The print run left no YEAR.TXT in this directory, so no overwrite question comes up and
    // three answers are enough.
    options.input = StandardInput::of("2024\rf\ryear.txt\r");
    options.working_directory = directory.path;
    RunResult file_run = run_zolt(options);
    ASSERT_EQ(file_run.status, 0) << describe(file_run);
    EXPECT_TRUE(read_file(directory.path / "YEAR.TXT") == printed) << "file and printer differ";
}

INSTANTIATE_TEST_SUITE_P(Ports, PrinterPort, ::testing::Values(1, 2, 3));

// The transcript is spelled out here because the program shows the answers as typed, with the
// capital "P" and the blanks, while printer_transcript writes a small "p".
TEST(Printer, AnswerWithBlanksAroundTheNumber) {
    TemporaryDirectory directory;
    PseudoTerminal printer;
    RunResult result = print_on(printer, 1, "1899\rP\r 1 \r", directory.path);
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(escaped(result.output),
              escaped(year_prompt + line("1899") + destination_prompt + line("P") + printer_prompt + line(" 1 ")));
    const std::string expected = year_bytes(1899);
    EXPECT_TRUE(printer.received() == expected);
}

// A terminal named as the output file: written byte by byte, unchanged,
// with no overwrite question (a device is no ordinary file).
TEST(Printer, TerminalNamedAsTheFileReceivesTheCalendar) {
    TemporaryDirectory directory;
    PseudoTerminal terminal(PseudoTerminal::Mode::AsOpened);
    std::string name = terminal.device_path();
    // The path is typed with backslashes, as DOS names are: "/dev/pts/3" becomes "\dev\pts\3".
    std::replace(name.begin(), name.end(), '/', '\\');
    RunOptions options;
    options.input = StandardInput::of("2024\rf\r" + name + "\r");
    options.working_directory = directory.path;
    RunResult result = terminal.reading_while([&] { return run_zolt(options); });
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(escaped(result.output),
              escaped(year_prompt + line("2024") + destination_prompt + line("f") + file_prompt + line(name)));
    const std::string expected = year_bytes(2024);
    const std::string& received = terminal.received();
    EXPECT_TRUE(received == expected) << "received " << received.size() << " bytes, expected " << expected.size()
                                      << "; starts \"" << escaped(received.substr(0, 200)) << "\"";
    EXPECT_TRUE(terminal.settings_unchanged()) << "the terminal's own mode is given back";
}

// A port whose device is missing, or is no character device, does not
// exist: "Device unavailable" at the open, before anything is printed.
struct MissingPort {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    std::string name;
    std::string device;  // relative names are taken in the test's directory
};

// GoogleTest finds this by argument lookup and uses it to show the parameter; without it the
// struct would be printed as raw bytes.
void PrintTo(const MissingPort& p, std::ostream* os) { *os << p.name; }

class MissingPrinterPort : public ::testing::TestWithParam<MissingPort> {};

TEST_P(MissingPrinterPort, GivesDeviceUnavailable) {
    TemporaryDirectory directory;
    write_file(directory.path / "plain-file", "");
    std::filesystem::create_directory(directory.path / "a-directory");
    std::string device = GetParam().device;
    // An empty name must stay empty, since joining it to the directory would name the directory
    // itself. An absolute path is also passed on as it is.
    if (!device.empty() && device.front() != '/') device = (directory.path / device).string();
    RunResult result = run_with_printers({device}, "2024\rp\r1\r", directory.path);
    EXPECT_EQ(result.status, 255) << describe(result);
    EXPECT_EQ(escaped(result.output), escaped(printer_transcript(2024, "1") + report("Device unavailable")));
    // Checked in all four cases, but it matters for PlainFile, where the port points at this very
    // file.
    EXPECT_EQ(read_file(directory.path / "plain-file"), "") << "nothing printed into a plain file";
}

INSTANTIATE_TEST_SUITE_P(Devices, MissingPrinterPort,
                         ::testing::Values(MissingPort{"NoDevice", ""}, MissingPort{"MissingPath", "no-such-device"},
                                           MissingPort{"PlainFile", "plain-file"},
                                           MissingPort{"Directory", "a-directory"}),
                         [](const ::testing::TestParamInfo<MissingPort>& param_info) { return param_info.param.name; });

TEST(Printer, OtherPortsStayUnavailableWhenOneExists) {
    TemporaryDirectory directory;
    PseudoTerminal printer;
    // The terminal is on port 1 while the answer picks port 2, whose device name is empty.
    RunResult result = print_on(printer, 1, "2024\rp\r2\r", directory.path);
    EXPECT_EQ(result.status, 255) << describe(result);
    EXPECT_EQ(escaped(result.output), escaped(printer_transcript(2024, "2") + report("Device unavailable")));
    EXPECT_EQ(printer.received(), "") << "nothing reaches port 1";
}

// The real program's port 1 is /dev/lp0 or /dev/usb/lp0.
TEST(Printer, RealProgramWithoutAPrinterGivesDeviceUnavailable) {
    struct stat info {};
    for (const char* device : {"/dev/lp0", "/dev/usb/lp0"}) {
        // With either device present the program could open it and print a year on a real printer,
        // so the test is skipped before the run.
        if (stat(device, &info) == 0) GTEST_SKIP() << device << " exists on this machine";
    }
    RunOptions options;
    options.input = StandardInput::of("2024\rp\r1\r");
    RunResult result = run_zolt(options);
    EXPECT_EQ(result.status, 255) << describe(result);
    // Masked here because run_zolt is called directly and not through run_with_printers.
    EXPECT_EQ(escaped(mask_addresses(result.output)),
              escaped(printer_transcript(2024, "1") + report("Device unavailable")));
}

}  // namespace
}  // namespace zolt::testing
