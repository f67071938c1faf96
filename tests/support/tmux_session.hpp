#pragma once
// A real terminal for whole-program tests: a tmux server of its own (a
// private socket in a temporary directory) with one detached 80 x 25 pane
// running a shell script. Keys go in with send-keys, the screen comes back
// with capture-pane, and waits poll the screen against a deadline.
//
// The script runs the program between two `stty -g`, writes its exit status
// and then keeps the pane open, so the screen the program left can be read.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/program_runner.hpp"

namespace zolt::testing {

struct Screen {
    std::vector<std::string> rows;  // one per terminal row, trailing blanks removed
    int cursor_row = 0;             // 1-based
    int cursor_column = 0;          // 1-based
    bool cursor_visible = false;

    const std::string& row(int number) const { return rows.at(static_cast<std::size_t>(number - 1)); }
    // Every row, numbered, with the cursor, for failure messages.
    std::string text() const;
};

class TmuxSession {
public:
    // `command` is a shell command line for the program (for example the
    // executable's path, or "path < input"); it runs in `directory`.
    // `setup` is shell text run before the first `stty -g`, for example to
    // put the cursor somewhere else first.
    TmuxSession(std::string command, std::filesystem::path directory, std::string setup = {});
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    static bool available();

    // Key names as tmux knows them: "Left", "C-Left", "BSpace", "IC", "F5".
    void send_keys(const std::vector<std::string>& keys);
    // Characters typed as they are.
    void type(const std::string& text);

    Screen screen();
    // Polls the screen every 50 ms until `ready` holds; the last screen seen
    // either way. `ok` tells which.
    struct Wait {
        bool ok;
        Screen screen;
    };
    Wait wait_for(const std::function<bool(const Screen&)>& ready,
                  std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Waits for a row to read exactly `text` (trailing blanks removed).
    Wait wait_for_row(int row, const std::string& text,
                      std::chrono::milliseconds limit = std::chrono::seconds(20));

    // After the program ended: its exit status and the terminal settings
    // before and after; nullopt when the program has not ended in time.
    struct Ending {
        int status;
        std::string settings_before;
        std::string settings_after;
    };
    std::optional<Ending> wait_for_end(std::chrono::milliseconds limit = std::chrono::seconds(20));

    const std::filesystem::path& files() const { return temporary_.path; }

private:
    RunResult tmux(std::vector<std::string> arguments);

    TemporaryDirectory temporary_;
    std::string socket_;
};

}  // namespace zolt::testing
