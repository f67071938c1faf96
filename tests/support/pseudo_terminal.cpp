/*
 * Gives a test the master side of a pseudo-terminal while a program uses the slave by its path.
 * Bytes taken from the master all go through read, which appends them to received_; read_until,
 * drain and reading_while are loops around it. Failing set-up and control calls throw
 * std::system_error built from errno, while read gives an empty string instead. hang_up closes
 * both sides, and the destructor relies on it.
 */
#include "support/pseudo_terminal.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zolt::testing {
namespace {

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

PseudoTerminal::PseudoTerminal(Mode mode, int columns, int rows) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) fail("posix_openpt");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) fail("grantpt");
    const char* name = ptsname(master_);
    if (name == nullptr) fail("ptsname");
    // Copied because ptsname may return a static buffer that a later call overwrites.
    slave_path_ = name;
    const winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    if (ioctl(master_, TIOCSWINSZ, &size) != 0) fail("TIOCSWINSZ");
    slave_ = open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) fail("open pseudo-terminal slave");
    if (tcgetattr(slave_, &settings_) != 0) fail("tcgetattr");
    if (mode == Mode::Raw) {
        cfmakeraw(&settings_);
        if (tcsetattr(slave_, TCSANOW, &settings_) != 0) fail("tcsetattr");
        // tcsetattr succeeds if even one change took effect, so the mode is read back:
        // settings_unchanged must compare with what the terminal really holds.
        if (tcgetattr(slave_, &settings_) != 0) fail("tcgetattr");
    }
}

PseudoTerminal::~PseudoTerminal() { hang_up(); }

std::string PseudoTerminal::read(std::size_t most, std::chrono::milliseconds limit) {
    if (master_ < 0) return {};
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(limit.count())) <= 0 || !(ready.revents & POLLIN)) return {};
    std::string bytes(most, '\0');
    const ssize_t count = ::read(master_, bytes.data(), most);
    bytes.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    received_ += bytes;
    return bytes;
}

// The count covers everything in received_, not just new bytes: with 10 received, a count of 15
// waits for 5 more and asks for no more than those.
bool PseudoTerminal::read_until(std::size_t count, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (received_.size() < count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        read(count - received_.size(), left);
    }
    return true;
}

void PseudoTerminal::drain(std::chrono::milliseconds quiet) {
    while (!read(4096, quiet).empty()) {
    }
}

// Until the join, received_ belongs to the reader thread and has no lock, so run must neither read
// from this terminal nor look at received().
RunResult PseudoTerminal::reading_while(const std::function<RunResult()>& run) {
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) read(4096, std::chrono::milliseconds(20));
    });
    RunResult result;
    try {
        result = run();
    } catch (...) {
        done = true;
        // Joined before rethrowing, since destroying a joinable std::thread ends the process.
        reader.join();
        throw;
    }
    done = true;
    reader.join();
    drain(std::chrono::milliseconds(100));
    return result;
}

void PseudoTerminal::type(std::string_view keys) {
    while (!keys.empty()) {
        const ssize_t count = write(master_, keys.data(), keys.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) fail("write to the terminal");
        keys.remove_prefix(static_cast<std::size_t>(count));
    }
}

termios PseudoTerminal::settings() const {
    termios now{};
    if (tcgetattr(slave_, &now) != 0) fail("tcgetattr");
    return now;
}

bool PseudoTerminal::settings_unchanged() const {
    const termios now = settings();
    // Compared field by field, because padding in termios could make equal modes differ bytewise.
    return now.c_iflag == settings_.c_iflag && now.c_oflag == settings_.c_oflag && now.c_cflag == settings_.c_cflag &&
           now.c_lflag == settings_.c_lflag &&
           std::equal(std::begin(now.c_cc), std::end(now.c_cc), std::begin(settings_.c_cc));
}

void PseudoTerminal::resize(int columns, int rows) {
    const winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    if (ioctl(master_, TIOCSWINSZ, &size) != 0) fail("TIOCSWINSZ");
}

void PseudoTerminal::stop_output() {
    if (tcflow(slave_, TCOOFF) != 0) fail("tcflow");
}

void PseudoTerminal::hang_up() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    // With -1 here a second call, such as the destructor's, closes nothing.
    master_ = slave_ = -1;
}

}  // namespace zolt::testing
