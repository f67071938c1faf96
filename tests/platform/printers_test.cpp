// Printer ports on Linux, with a pseudo-terminal's slave standing in for the
// printer device and its master reading what was printed.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/linux/printing/printers.hpp"
#include "support/pseudo_terminal.hpp"

namespace zolt::platform {
namespace {

using testing::PseudoTerminal;

TEST(PrinterPorts, EachPortIsTheParallelThenTheUsbPrinterDevice) {
    const PrinterDevices devices = default_printer_devices();
    // The paths count from 0 while the ports count from 1, so paths[0] belongs to the port opened
    // as 1. Order matters, since a later path serves when an earlier one cannot be opened.
    EXPECT_EQ(devices.paths[0], (std::vector<std::string>{"/dev/lp0", "/dev/usb/lp0"}));
    EXPECT_EQ(devices.paths[1], (std::vector<std::string>{"/dev/lp1", "/dev/usb/lp1"}));
    EXPECT_EQ(devices.paths[2], (std::vector<std::string>{"/dev/lp2", "/dev/usb/lp2"}));
    EXPECT_TRUE(devices.spooler) << "then the print spooler";
}

TEST(PrinterPorts, BytesReachThePrinterUnchanged) {
    PseudoTerminal printer(PseudoTerminal::Mode::AsOpened);
    PrinterDevices devices;
    devices.paths[0] = {"/nonexistent/lp0", printer.device_path()};  // the second path serves
    LinuxPrinterPorts ports(devices);

    const OpenedPrinter port = ports.open(1);
    // Stops the test at once, as the handle means nothing after a failed open.
    ASSERT_EQ(port.error, error::none);
    // Chosen for bytes that a terminal in cooked mode would alter or act on, such as line feed,
    // 0x1a, 0x03 and 0x7f.
    const std::string bytes =
        "\x0c"
        "Jan\r\n\n\x1a\x03\x7f\xff";
    // One byte for each write, so that nothing may be added or lost between calls either.
    for (char byte : bytes) ASSERT_EQ(ports.write(port.handle, std::string_view(&byte, 1)), error::none);
    // Waits for the expected number of bytes, with ten seconds as the limit, before the
    // comparison.
    printer.read_until(bytes.size(), std::chrono::seconds(10));
    EXPECT_EQ(printer.received(), bytes);  // raw: no line feed turned into CR LF
    ports.close(port.handle);
}

TEST(PrinterPorts, APortWithoutACharacterDeviceIsUnavailable) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "zolt-not-a-printer";
    std::ofstream(file) << "";
    PrinterDevices devices;
    devices.paths[0] = {"/nonexistent/lp0"};
    // A regular file can be opened for writing, so a successful open alone is not enough to accept
    // a path.
    devices.paths[1] = {file.string()};  // a regular file
    devices.paths[2] = {};
    LinuxPrinterPorts ports(devices);
    // Ports 0 and 4 lie outside the three and have to give the same error instead of reaching
    // beyond the paths. EXPECT lets the loop go on after a failure, so the file is still removed.
    for (int port : {1, 2, 3, 0, 4}) EXPECT_EQ(ports.open(port).error, error::device_unavailable) << port;
    std::filesystem::remove(file);
}

TEST(PrinterPorts, APrinterThatGoesAwayReportsADeviceFault) {
    PseudoTerminal printer(PseudoTerminal::Mode::AsOpened);
    PrinterDevices devices;
    devices.paths[0] = {printer.device_path()};
    LinuxPrinterPorts ports(devices);
    const OpenedPrinter port = ports.open(1);
    ASSERT_EQ(port.error, error::none);
    printer.hang_up();  // the slave's writes now fail with EIO
    // The port was opened while the device was there, so the loss can only show in the write, with
    // an error different from that of a port that never opened.
    EXPECT_EQ(ports.write(port.handle, "A"), error::device_fault);
    ports.close(port.handle);
}

}  // namespace
}  // namespace zolt::platform
