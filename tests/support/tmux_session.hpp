#pragma once
// A real terminal of any size: a tmux server of its own (a private socket in
// a temporary directory) with one detached pane running a shell script. Keys
// go in with send-keys, the screen and the pane's modes come back with
// capture-pane and display-message, and waits poll against a deadline.
//
// The script runs the program between two `stty -g`, writes its exit status
// and then keeps the pane open, so the screen the program left can be read.
// The program's process id is kept, so that signals can be sent to it.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "support/files.hpp"
#include "support/program_run.hpp"

namespace zolt::testing {

struct Screen {
    std::vector<std::string> rows;  // one per terminal row, trailing blanks removed
    int cursor_row = 0;             // 1-based
    int cursor_column = 0;          // 1-based
    bool cursor_visible = false;

    const std::string& row(int number) const { return rows.at(static_cast<std::size_t>(number - 1)); }
    // Whether any row reads exactly `text`.
    bool has_row(const std::string& text) const;
    // Every row, numbered, with the cursor, for failure messages.
    std::string text() const;
};

// Text with its trailing blanks removed, as a screen's rows are.
std::string trimmed(std::string text);

// The pane and the command line that runs the program in it.
struct PaneRun {
    int columns = 80;
    int rows = 25;
    std::filesystem::path program = ZOLT_EXECUTABLE;
    std::vector<std::string> arguments;
    std::string piped_from;           // shell text whose output is piped into the program: "printf 'x\\r'"
    std::string redirections;         // shell text after the command: "<&-", "< input", "> out"
    std::string setup;                // shell text run before the first `stty -g`, e.g. to move the cursor
    std::filesystem::path directory;  // the working directory; empty: a temporary one of the session's
    // The pane runs an interactive shell (prompt "$ ", job control on)
    // instead of the script, and the test types the program's command into
    // it: bash, or dash, which unlike bash leaves the terminal's modes as a
    // stopped job left them.
    bool interactive_shell = false;
    std::string shell = "bash";
};

class TmuxSession {
  public:
    explicit TmuxSession(const PaneRun& run);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    static bool available();

    // The command line that runs the program as `run` says (its process id
    // noted for program_pid), for typing at an interactive shell.
    std::string program_command() const;
    // The session's own temporary directory.
    const std::filesystem::path& files() const { return temporary_.path; }
    // Resizes the pane's window, as a user resizing the terminal does.
    void resize(int columns, int rows);

    // The program's process id once it has started; nullopt when it did
    // not start in time.
    std::optional<pid_t> program_pid(std::chrono::milliseconds limit = std::chrono::seconds(20));

    // Polls the pane's terminal until its line editing is off: the program
    // has set it up and reads keys, so keys typed from then on reach it as
    // keys, whatever it shows. False when that did not happen in time.
    bool wait_until_reading_keys(std::chrono::milliseconds limit = std::chrono::seconds(20));

    // Key names as tmux knows them: "Left", "C-Left", "BSpace", "IC", "F5".
    void send_keys(const std::vector<std::string>& keys);
    // Characters typed as they are.
    void type(const std::string& text);

    Screen screen();

    // Polls the screen until `ready` holds; the last screen seen either
    // way. `ok` tells which.
    struct Wait {
        bool ok;
        Screen screen;
    };
    Wait wait_for(const std::function<bool(const Screen&)>& ready,
                  std::chrono::milliseconds limit = std::chrono::seconds(20));

    // After the program ended: the status the shell saw (128 + n for a
    // signal n) and the terminal settings before and after; nullopt when
    // the program has not ended in time.
    struct Ending {
        int status;
        std::string settings_before;
        std::string settings_after;
    };
    std::optional<Ending> wait_for_end(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // What the program did not give back as it found it: the terminal's
    // settings, and the pane's modes (cursor, autowrap, keypad, scroll
    // region, ...) against those of a new pane; empty when it restored
    // everything.
    std::string unrestored(const Ending& ending);

  private:
    RunResult tmux(std::vector<std::string> arguments);
    // A pane's modes, described.
    std::string modes(const std::string& pane);

    TemporaryDirectory temporary_;
    PaneRun run_;
    std::string socket_;
    int rows_;
};

}  // namespace zolt::testing
