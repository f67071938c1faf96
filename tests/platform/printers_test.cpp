// Printer ports on Linux, with a pseudo-terminal's slave standing in for the
// printer device and its master reading what was printed.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/linux/printers.hpp"

namespace zolt::platform {
namespace {

// A pseudo-terminal: the slave's path is the printer device.
struct FakePrinter {
    FakePrinter() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) slave_path = ptsname(master);
    }
    ~FakePrinter() {
        if (master >= 0) close(master);
    }

    // What reached the master, until `count` bytes came or a deadline passed.
    std::string received(std::size_t count) const {
        std::string bytes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (bytes.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd ready{master, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[256];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }

    int master = -1;
    std::string slave_path;
};

TEST(PrinterPorts, EachPortIsTheParallelThenTheUsbPrinterDevice) {
    const PrinterDevices devices = default_printer_devices();
    EXPECT_EQ(devices.paths[0], (std::vector<std::string>{"/dev/lp0", "/dev/usb/lp0"}));
    EXPECT_EQ(devices.paths[1], (std::vector<std::string>{"/dev/lp1", "/dev/usb/lp1"}));
    EXPECT_EQ(devices.paths[2], (std::vector<std::string>{"/dev/lp2", "/dev/usb/lp2"}));
}

TEST(PrinterPorts, BytesReachThePrinterUnchanged) {
    FakePrinter printer;
    ASSERT_FALSE(printer.slave_path.empty());
    PrinterDevices devices;
    devices.paths[0] = {"/nonexistent/lp0", printer.slave_path};  // the second path serves
    LinuxPrinterPorts ports(devices);

    const OpenedFile port = ports.open(1);
    ASSERT_EQ(port.error, error::none);
    const std::string bytes = "\x0c" "Jan\r\n\n\x1a\x03\x7f\xff";
    for (unsigned char byte : bytes) ASSERT_EQ(ports.write_byte(port.handle, byte), error::none);
    EXPECT_EQ(printer.received(bytes.size()), bytes);  // raw: no line feed turned into CR LF
    ports.close(port.handle);
}

TEST(PrinterPorts, APortWithoutACharacterDeviceIsUnavailable) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "zolt-not-a-printer";
    std::ofstream(file) << "";
    PrinterDevices devices;
    devices.paths[0] = {"/nonexistent/lp0"};
    devices.paths[1] = {file.string()};  // a regular file
    devices.paths[2] = {};
    LinuxPrinterPorts ports(devices);
    for (int port : {1, 2, 3, 0, 4}) EXPECT_EQ(ports.open(port).error, error::device_unavailable) << port;
    std::filesystem::remove(file);
}

TEST(PrinterPorts, APrinterThatGoesAwayReportsADeviceFault) {
    FakePrinter printer;
    ASSERT_FALSE(printer.slave_path.empty());
    PrinterDevices devices;
    devices.paths[0] = {printer.slave_path};
    LinuxPrinterPorts ports(devices);
    const OpenedFile port = ports.open(1);
    ASSERT_EQ(port.error, error::none);
    close(printer.master);  // the slave's writes now fail with EIO
    printer.master = -1;
    EXPECT_EQ(ports.write_byte(port.handle, 'A'), error::device_fault);
    ports.close(port.handle);
}

}  // namespace
}  // namespace zolt::platform
