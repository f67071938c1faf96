#pragma once
// A pseudo-terminal whose master side the test holds. The program opens the
// slave by its path, as a printer port, as a file name or as its
// controlling terminal; the test reads what arrives when and as much as it
// likes, types, stops the line or hangs it up. The slave stays open here
// too until the hang-up, so that the program's own close never hangs the
// line up.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <termios.h>

#include "support/program_run.hpp"

namespace zolt::testing {

class PseudoTerminal {
  public:
    enum class Mode {
        Raw,       // bytes arrive exactly as written, as a printer takes them
        AsOpened,  // the terminal's own mode (output processing on): the program must make it raw
    };
    explicit PseudoTerminal(Mode mode = Mode::Raw, int columns = 80, int rows = 25);
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& device_path() const { return slave_path_; }

    // Reads at most `most` bytes, waiting up to `limit` for the first; the
    // bytes read (empty when none came or the line hung up).
    std::string read(std::size_t most, std::chrono::milliseconds limit);
    // Reads until at least `count` bytes came in all, or the limit passed;
    // whether they came.
    bool read_until(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Reads everything until nothing more comes for `quiet`.
    void drain(std::chrono::milliseconds quiet = std::chrono::milliseconds(300));
    // Runs a program to its end while everything it writes here is read as
    // it comes, so that it never waits on a full line; then reads the rest.
    RunResult reading_while(const std::function<RunResult()>& run);
    // Everything read so far.
    const std::string& received() const { return received_; }

    // Keys typed at the terminal.
    void type(std::string_view keys);

    // The slave's mode now, and whether it is the mode it had at the start.
    termios settings() const;
    bool settings_unchanged() const;

    // A new size, as a terminal window resized: the program on it gets
    // SIGWINCH.
    void resize(int columns, int rows);
    // Output suspended as by a terminal's stop character: every later write
    // on the slave blocks, however much room the buffer has.
    void stop_output();
    // The far end goes away: the slave hangs up.
    void hang_up();

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string slave_path_;
    termios settings_{};
    std::string received_;
};

}  // namespace zolt::testing
