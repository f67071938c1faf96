/*
 * Opens both ends of a pseudo-terminal and collects, through the master, what is written to the
 * slave. Bytes enter the running record in read() alone; read_until() and drain() loop over it.
 * Hanging up sets both descriptors to -1, and read() then returns empty.
 */
#include "faults/printer_line.hpp"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace zolt::testing {
namespace {

// Uses errno as it stands, so call it directly after the failed call.
[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

PrinterLine::PrinterLine() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) fail("posix_openpt");
    // Both must succeed before the slave can be opened.
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) fail("grantpt");
    const char* name = ptsname(master_);
    if (name == nullptr) fail("ptsname");
    slave_path_ = name;
    slave_ = open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) fail("open pseudo-terminal slave");
    termios settings{};
    if (tcgetattr(slave_, &settings) != 0) fail("tcgetattr");
    // Otherwise output processing could turn "\n" into "\r\n" and alter the bytes received.
    cfmakeraw(&settings);
    if (tcsetattr(slave_, TCSANOW, &settings) != 0) fail("tcsetattr");
}

PrinterLine::~PrinterLine() { hang_up(); }

std::string PrinterLine::read(std::size_t most, std::chrono::milliseconds limit) {
    if (master_ < 0) return {};
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(limit.count())) <= 0 || !(ready.revents & POLLIN)) return {};
    std::string bytes(most, '\0');
    const ssize_t count = ::read(master_, bytes.data(), most);
    bytes.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    received_ += bytes;
    return bytes;
}

bool PrinterLine::read_until(std::size_t count, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (received_.size() < count) {
        // Rounds down: 0.9 ms left counts as 0 and ends the wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Asks only for what is missing: with 400 of 1000 received, at most 600, leaving later
        // bytes unread.
        read(count - received_.size(), left);
    }
    return true;
}

void PrinterLine::drain(std::chrono::milliseconds quiet) {
    // The quiet time starts afresh with each read.
    while (!read(4096, quiet).empty()) {
    }
}

void PrinterLine::stop_output() {
    if (tcflow(slave_, TCOOFF) != 0) fail("tcflow");
}

void PrinterLine::hang_up() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    // Makes a second call, as from the destructor, do nothing.
    master_ = slave_ = -1;
}

}  // namespace zolt::testing
