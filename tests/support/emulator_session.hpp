#pragma once
// A real terminal emulator (xterm, urxvt, st, mlterm) on a private virtual X
// display: Xvfb picks a free display number of its own (-displayfd), so
// parallel runs never meet; the emulator runs a shell script with the program
// in it, and xdotool presses keys in it as a user does (XTEST input to the
// focused window, not synthetic events, which xterm refuses). What the
// program received is read back from what it leaves behind: files, its exit
// status and the terminal settings.

#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "support/child_process.hpp"
#include "support/files.hpp"

namespace zolt::testing {

// An emulator's command line: its program (on the PATH), the arguments that
// come before `-e` and the command it runs (which every one of them takes),
// the class of its window, and the Debian package that has it.
struct Emulator {
    std::string name;
    std::string program;
    std::vector<std::string> arguments;
    std::string window_class;
    std::string package;
};

// Its name in gtest's messages.
void PrintTo(const Emulator& emulator, std::ostream* os);

// Each at 80 x 25; xterm with its default keyboard settings whatever the
// machine's resources say.
Emulator xterm_emulator();
Emulator urxvt_emulator();
Emulator st_emulator();
Emulator mlterm_emulator();

class EmulatorSession {
  public:
    // Why the emulator cannot be run here (a program missing); empty when
    // it can.
    static std::string unavailable(const Emulator& emulator);

    // Starts the display and the emulator running the program in
    // `directory`, in a UTF-8 locale and with a home of its own (so no
    // settings of the machine's user reach it).
    EmulatorSession(const Emulator& emulator, const std::filesystem::path& directory);
    ~EmulatorSession();
    EmulatorSession(const EmulatorSession&) = delete;
    EmulatorSession& operator=(const EmulatorSession&) = delete;

    // Polls until the program has read every key pressed so far and sleeps
    // waiting for more, its terminal in raw mode. False when that did not
    // happen in time.
    bool wait_until_idle(std::chrono::milliseconds limit = std::chrono::seconds(20));

    // Keys by xdotool's names ("alt+d", "ctrl+Left", "Return", "KP_Home",
    // "Num_Lock"), pressed and released one after the other; text typed as
    // it is.
    void press(const std::vector<std::string>& keys);
    void type(const std::string& text);

    // After the program ended: its exit status and the terminal settings
    // before and after; nullopt when it has not ended in time.
    struct Ending {
        int status;
        std::string settings_before;
        std::string settings_after;
    };
    std::optional<Ending> wait_for_end(std::chrono::milliseconds limit = std::chrono::seconds(20));

  private:
    // Whether xdotool did what it was told.
    bool xdotool(std::vector<std::string> arguments);
    void xdotool_or_throw(std::vector<std::string> arguments);

    TemporaryDirectory files_;
    std::string display_;
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ChildProcess> emulator_;
};

}  // namespace zolt::testing
