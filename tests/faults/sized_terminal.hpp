#pragma once
// A real terminal of any size for the fault tests: a tmux server of its own
// (private socket, detached) whose one pane runs the program between two
// `stty -g`. Beyond the whole-program tests' session it gives the program's
// process id (to send it signals) and the pane's modes (cursor, autowrap,
// keypad, scroll region).

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "support/program_runner.hpp"
#include "support/tmux_session.hpp"

namespace zolt::testing {

struct TerminalRun {
    int columns = 80;
    int rows = 25;
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::string redirections;  // shell text after the command: "<&-", "> out"
    std::filesystem::path directory;  // the working directory; empty: the terminal's own files
};

// What the pane shows besides its text.
struct PaneModes {
    bool cursor_visible;
    bool autowrap;
    bool keypad_cursor;  // application cursor keys
    bool keypad;         // application keypad
    bool alternate_screen;
    bool insert;
    int scroll_top;     // 1-based
    int scroll_bottom;  // 1-based
};
std::string describe(const PaneModes& modes);

class SizedTerminal {
public:
    explicit SizedTerminal(const TerminalRun& run);
    ~SizedTerminal();
    SizedTerminal(const SizedTerminal&) = delete;
    SizedTerminal& operator=(const SizedTerminal&) = delete;

    // The program's process id once it has started; nullopt when it did
    // not start in time.
    std::optional<pid_t> program_pid(std::chrono::milliseconds limit = std::chrono::seconds(20));

    // Polls the pane's terminal until its line editing is off: the program
    // has set it up and reads keys, so keys typed from then on reach it as
    // keys, whatever it shows. False when that did not happen in time.
    bool wait_until_reading_keys(std::chrono::milliseconds limit = std::chrono::seconds(20));

    void type(const std::string& text);  // characters as they are

    Screen screen();
    PaneModes modes();
    struct Wait {
        bool ok;
        Screen screen;
    };
    // Polls the screen every 20 ms until `ready` holds or the limit passes.
    Wait wait_for(const std::function<bool(const Screen&)>& ready,
                  std::chrono::milliseconds limit = std::chrono::seconds(20));

    // After the program ended: the status the shell saw (128 + n for a
    // signal n) and the terminal settings before and after.
    struct Ending {
        int status;
        std::string settings_before;
        std::string settings_after;
    };
    std::optional<Ending> wait_for_end(std::chrono::milliseconds limit = std::chrono::seconds(20));

    // The modes of a fresh pane of this server, before any program ran.
    const PaneModes& fresh_modes() const { return fresh_modes_; }

private:
    RunResult tmux(std::vector<std::string> arguments);

    TemporaryDirectory temporary_;
    std::string socket_;
    int rows_;
    PaneModes fresh_modes_{};
};

}  // namespace zolt::testing
