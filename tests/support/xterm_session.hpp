#pragma once
// A real xterm on a private virtual X display: Xvfb picks a free display
// number of its own (-displayfd), so parallel runs never meet; xterm runs a
// shell script with the program in it, and xdotool presses keys in it as a
// user does (XTEST input to the focused window, not synthetic events, which
// xterm refuses). What the program received is read back from what it
// leaves behind: files, its exit status and the terminal settings.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "support/child_process.hpp"
#include "support/files.hpp"

namespace zolt::testing {

class XtermSession {
  public:
    // Why a real xterm cannot be run here (a program missing); empty when
    // it can.
    static std::string unavailable();

    // Starts the display and an 80 x 25 xterm running the program in
    // `directory`, with xterm's default keyboard settings.
    explicit XtermSession(const std::filesystem::path& directory);
    ~XtermSession();
    XtermSession(const XtermSession&) = delete;
    XtermSession& operator=(const XtermSession&) = delete;

    // Polls until the program has read every key pressed so far and sleeps
    // waiting for more, its terminal in raw mode. False when that did not
    // happen in time.
    bool wait_until_idle(std::chrono::milliseconds limit = std::chrono::seconds(20));

    // Keys by xdotool's names ("alt+d", "ctrl+Left", "Return"), pressed and
    // released one after the other; text typed as it is.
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
    std::unique_ptr<ChildProcess> xterm_;
};

}  // namespace zolt::testing
