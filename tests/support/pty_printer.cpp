/*
 * Runs a thread that moves bytes from a pseudo-terminal's master into bytes_, while received waits
 * until enough have come and the line has gone quiet. mutex_ guards bytes_ and stop_, which both
 * threads use while the reader runs. The constructor fills in the descriptors before starting the
 * thread, and the destructor joins it before closing them.
 */
#include "support/pty_printer.hpp"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace zolt::testing {
namespace {

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

PtyPrinter::PtyPrinter(Mode mode) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) fail("posix_openpt");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) fail("grantpt");
    const char* name = ptsname(master_);
    if (name == nullptr) fail("ptsname");
    slave_path_ = name;
    slave_ = open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) fail("open pseudo-terminal slave");
    if (mode == Mode::Raw) {
        termios raw{};
        if (tcgetattr(slave_, &raw) != 0) fail("tcgetattr");
        cfmakeraw(&raw);
        if (tcsetattr(slave_, TCSANOW, &raw) != 0) fail("tcsetattr");
    }
    if (tcgetattr(slave_, &settings_) != 0) fail("tcgetattr");
    // Started last: read_master needs master_, and a throw after this point would destroy a
    // joinable std::thread, which ends the process.
    reader_ = std::thread([this] { read_master(); });
}

PtyPrinter::~PtyPrinter() {
    {
        // Released before the join, or the reader could wait for the mutex while the join waits
        // for the reader.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    reader_.join();
    close(slave_);
    close(master_);
}

bool PtyPrinter::settings_unchanged() const {
    termios now{};
    if (tcgetattr(slave_, &now) != 0) return false;
    return now.c_iflag == settings_.c_iflag && now.c_oflag == settings_.c_oflag && now.c_cflag == settings_.c_cflag &&
           now.c_lflag == settings_.c_lflag && std::equal(std::begin(now.c_cc), std::end(now.c_cc), std::begin(settings_.c_cc));
}

void PtyPrinter::read_master() {
    char buffer[4096];
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
        }
        pollfd fd{master_, POLLIN, 0};
        // The 50 ms timeout brings the loop back to stop_ even when nothing is printed.
        if (poll(&fd, 1, 50) <= 0) continue;
        ssize_t count = read(master_, buffer, sizeof buffer);
        if (count > 0) {
            std::lock_guard lock(mutex_);
            bytes_.append(buffer, static_cast<std::size_t>(count));
        }
    }
}

std::string PtyPrinter::received(std::size_t at_least, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::size_t seen = 0;
    auto quiet_since = std::chrono::steady_clock::now();
    for (;;) {
        auto now = std::chrono::steady_clock::now();
        {
            std::lock_guard lock(mutex_);
            // New bytes restart the quiet time: if the last needed byte is seen at 0 ms and
            // another at 150 ms, the text is returned after 350 ms.
            if (bytes_.size() != seen) {
                seen = bytes_.size();
                quiet_since = now;
            }
            // Done when enough came and nothing more followed for 200 ms.
            if ((seen >= at_least && now - quiet_since > std::chrono::milliseconds(200)) || now > deadline)
                return bytes_;
        }
        pollfd none{-1, 0, 0};
        // No descriptors are watched, so this only sleeps 20 ms, with the mutex free for the
        // reader.
        poll(&none, 0, 20);
    }
}

}  // namespace zolt::testing
