#pragma once
// A pseudo-terminal standing in for a printer port: the program opens the
// slave's path as its device and prints to it; a thread reads the master all
// the time, so the terminal's buffer never fills and stops the program.

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include <termios.h>

namespace zolt::testing {

class PtyPrinter {
public:
    enum class Mode {
        Raw,       // bytes arrive exactly as printed
        AsOpened,  // the terminal's own mode (output processing on): the program must make it raw
    };
    explicit PtyPrinter(Mode mode = Mode::Raw);
    ~PtyPrinter();
    PtyPrinter(const PtyPrinter&) = delete;
    PtyPrinter& operator=(const PtyPrinter&) = delete;

    const std::string& device_path() const { return slave_path_; }

    // What the printer has received, once at least `at_least` bytes came or
    // the limit passed, and no more came for a short while after that.
    std::string received(std::size_t at_least, std::chrono::milliseconds limit = std::chrono::seconds(20));

    // Whether the terminal's mode is now what it was before the program ran.
    bool settings_unchanged() const;

private:
    void read_master();
    termios settings_{};

    int master_ = -1;
    int slave_ = -1;  // kept open so the master never reads an end
    std::string slave_path_;
    std::mutex mutex_;
    std::string bytes_;
    bool stop_ = false;
    std::thread reader_;
};

}  // namespace zolt::testing
