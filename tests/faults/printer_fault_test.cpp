// Printer faults, with a pseudo-terminal standing in for LPT1 whose far end
// the test holds: the far end going away in the middle of a year, and a
// reader so slow that the program waits on nearly every byte.

#include <gtest/gtest.h>

#include <future>
#include <iostream>
#include <random>

#include <poll.h>

#include "support/expected_calendar.hpp"
#include "support/files.hpp"
#include "support/output_text.hpp"
#include "support/program_run.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/transcript.hpp"

namespace zolt::testing {
namespace {

using namespace transcript;

const std::string printer_dialogue =
    year_prompt + line("2024") + destination_prompt + line("p") + printer_prompt + line("1");

std::future<RunResult> print_year(const PseudoTerminal& printer) {
    RunOptions options;
    options.arguments = {printer.device_path()};
    options.input = StandardInput::of("2024\rp\r1\r");
    options.time_limit = std::chrono::seconds(30);
    return std::async(std::launch::async, [options] { return run_program(ZOLT_PRINTER_EXECUTABLE, options); });
}

void sleep_for(std::chrono::milliseconds time) {
    pollfd none{-1, 0, 0};
    poll(&none, 0, static_cast<int>(time.count()));
}

// The far end closes while the program waits to print the next byte: the
// line is stopped once the first 1000 bytes came, and a pseudo-terminal
// holds about 20 KB of single-byte writes, less than the year's 24916
// bytes, so the program is then blocked in the middle of the year. On a
// pseudo-terminal the write then fails with EIO, which the program's errno
// table reads as a printer's write fault: "Device fault".
TEST(PrinterFault, FarEndClosedInTheMiddleOfAYearIsADeviceFault) {
    PseudoTerminal printer;
    std::future<RunResult> run = print_year(printer);
    ASSERT_TRUE(printer.read_until(1000)) << "the printer received " << printer.received().size() << " bytes";
    printer.stop_output();
    printer.drain(std::chrono::milliseconds(100));
    printer.hang_up();

    ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the program hangs";
    const RunResult result = run.get();
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 255) << describe(result);
    EXPECT_EQ(escaped(mask_addresses(result.output)), escaped(printer_dialogue + report("Device fault")));
    EXPECT_EQ(result.error_output, "");
    EXPECT_TRUE(cut_short_year(2024, printer.received()))
        << "the printer received " << printer.received().size() << " bytes, not the year's start";
    std::cout << "faults: printer hung up after " << printer.received().size() << " of " << year_bytes(2024).size()
              << " bytes: Device fault, status 255" << std::endl;
}

// A printer that takes a byte every few milliseconds, then small chunks:
// the program waits on a full line again and again and loses nothing.
TEST(PrinterFault, SlowReaderLosesNothing) {
    // The same year written to a file, for comparison.
    TemporaryDirectory directory;
    RunOptions file_run;
    file_run.input = StandardInput::of("2024\rf\rname\r");
    file_run.working_directory = directory.path;
    ASSERT_EQ(run_zolt(file_run).status, 0);
    const std::string file = read_file(directory.path / "NAME");

    PseudoTerminal printer;
    std::future<RunResult> run = print_year(printer);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> chunk(1, 48);
    std::uniform_int_distribution<int> delay(1, 3);
    std::size_t reads = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (printer.received().size() < file.size() && std::chrono::steady_clock::now() < deadline) {
        const std::size_t most = printer.received().size() < 300 ? 1 : static_cast<std::size_t>(chunk(random));
        if (!printer.read(most, std::chrono::seconds(5)).empty()) ++reads;
        sleep_for(std::chrono::milliseconds(printer.received().size() < 300 ? 3 : delay(random)));
    }
    printer.drain();

    ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the program hangs";
    const RunResult result = run.get();
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(escaped(result.output), escaped(printer_dialogue));
    EXPECT_EQ(result.error_output, "");
    EXPECT_TRUE(printer.received() == file)
        << "the printer received " << printer.received().size() << " bytes, the file holds " << file.size();
    EXPECT_TRUE(file == year_bytes(2024));
    std::cout << "faults: slow printer read " << printer.received().size() << " bytes in " << reads
              << " reads, none lost" << std::endl;
}

}  // namespace
}  // namespace zolt::testing
