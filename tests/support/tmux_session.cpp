/*
 * Runs a program in a detached tmux pane and lets a test press keys, read the screen and check how
 * the program ended. The constructor writes a configuration and a shell script to the session's
 * temporary directory and starts the server; from then on the script reports through files there,
 * while the rest is asked of the server through tmux(). Nothing waits for the program by itself,
 * so a test calls wait_until_reading_keys or wait_for before it sends keys, and wait_for_end
 * before unrestored, which needs its result.
 */
#include "support/tmux_session.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace zolt::testing {
namespace {

// The name can be the same in every test, since each session has a server of its own. As a target
// it means the session's current window.
const std::string session = "zolt";

std::filesystem::path tmux_program() { return program_on_path("tmux"); }

std::string quoted(const std::string& text) { return shell_quoted(text); }
std::string quoted(const std::filesystem::path& path) { return quoted(path.string()); }

// poll ignores a negative descriptor, so this only waits out the 20 ms.
void sleep_a_little() {
    pollfd none{-1, 0, 0};
    poll(&none, 0, 20);
}

// The script the pane runs. An inner shell writes its own process id and
// then becomes the program. The pane stays open to be read while the
// terminal lasts; when the server goes first, no shell is left behind.
std::string command_line(const PaneRun& run, const std::filesystem::path& files) {
    // The word after an `sh -c` script becomes its $0, here the pid file, which leaves "$@" as
    // exactly the program and its arguments. exec keeps the process id, so the number written
    // beforehand is the program's own.
    std::string command = "sh -c " + quoted(std::string("echo $$ > \"$0\"; exec \"$@\"")) + " " +
                          quoted(files / "pid") + " " + quoted(run.program);
    for (const auto& argument : run.arguments) command += " " + quoted(argument);
    // Goes in unquoted because it is shell text. The program stays last in the pipeline, so `$?`
    // is its status and not that of the feeding command.
    if (!run.piped_from.empty()) command = run.piped_from + " | " + command;
    return command;
}

// `setup` runs before the first stty, so what it changes counts as the state to be restored.
// "ended" is created last on both ways out: whoever sees it can read the other files without
// meeting a half-written one.
std::string pane_script(const PaneRun& run, const std::filesystem::path& files) {
    const std::string command = command_line(run, files);
    return run.setup +
           "\n"
           "stty -g > " +
           quoted(files / "before") + "\n" + command + " " + run.redirections +
           "\n"
           "echo $? > " +
           quoted(files / "status") +
           "\n"
           "if stty -g > " +
           quoted(files / "after") +
           " 2>/dev/null; then\n"
           "  : > " +
           quoted(files / "ended") +
           "; exec sleep 100000\n"
           "fi\n"
           ": > " +
           quoted(files / "ended") + "\n";
}

// An interactive shell with no start-up files of the user's.
std::string interactive_shell_script(const std::string& shell) {
    if (shell == "dash") return "PS1='$ ' ENV= exec dash -i\n";
    return "PS1='$ ' HISTFILE=/dev/null exec bash --norc --noprofile -i\n";
}

// What a pane shows besides its text: the cursor, autowrap, application
// cursor keys and keypad, the alternate screen, insert mode and the scroll
// region.
const char* const modes_format =
    "#{cursor_flag} #{wrap_flag} #{keypad_cursor_flag} #{keypad_flag} #{alternate_on} #{insert_flag} "
    "#{scroll_region_upper} #{scroll_region_lower}";

// Reads the fields in the order of modes_format, so the two must change together. tmux counts rows
// from 0: "1 1 0 0 0 0 0 24" gives a visible cursor, autowrap on and scroll region 1..25.
std::string describe_modes(const std::string& numbers) {
    std::istringstream in(numbers);
    int cursor = 0, wrap = 0, keypad_cursor = 0, keypad = 0, alternate = 0, insert = 0, top = 0, bottom = 0;
    in >> cursor >> wrap >> keypad_cursor >> keypad >> alternate >> insert >> top >> bottom;
    std::ostringstream out;
    out << "cursor " << (cursor ? "visible" : "hidden") << ", autowrap " << (wrap ? "on" : "off") << ", keypad cursor "
        << keypad_cursor << ", keypad " << keypad << ", alternate screen " << alternate << ", insert " << insert
        << ", scroll region " << top + 1 << ".." << bottom + 1;
    return out.str();
}

std::string without_line_end(std::string text) {
    // For text of newlines only, find_last_not_of gives npos, and npos + 1 wraps to 0, so
    // everything is erased.
    text.erase(text.find_last_not_of('\n') + 1);
    return text;
}

}  // namespace

bool Screen::has_row(const std::string& text) const { return std::find(rows.begin(), rows.end(), text) != rows.end(); }

std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string Screen::text() const {
    std::ostringstream out;
    for (std::size_t i = 0; i < rows.size(); ++i) out << (i + 1 < 10 ? " " : "") << i + 1 << "|" << rows[i] << "\n";
    out << "cursor at row " << cursor_row << ", column " << cursor_column << (cursor_visible ? "" : ", hidden") << "\n";
    return out.str();
}

bool TmuxSession::available() { return !tmux_program().empty(); }

TmuxSession::TmuxSession(const PaneRun& run) : run_(run), rows_(run.rows) {
    static std::atomic<int> sessions{0};
    // The process id separates test programs running side by side, the counter the sessions within
    // one of them.
    socket_ = "zolt-" + std::to_string(getpid()) + "-" + std::to_string(sessions++);
    const auto& files = temporary_.path;
    // Without the status line the pane gets every row of the window, so `rows` is the height the
    // program sees.
    write_file(files / "tmux.conf", "set -g status off\n");
    write_file(files / "run.sh", run.interactive_shell ? interactive_shell_script(run.shell) : pane_script(run, files));
    const std::filesystem::path directory = run.directory.empty() ? files : run.directory;
    RunResult started =
        tmux({"-f", (files / "tmux.conf").string(), "new-session", "-d", "-x", std::to_string(run.columns), "-y",
              std::to_string(rows_), "-s", session, "-c", directory.string(), "sh " + quoted(files / "run.sh")});
    if (started.status != 0) throw std::runtime_error("tmux new-session failed: " + describe(started));
}

// Members are destroyed after this body, so the directory with the socket is still there when the
// server is told to stop.
TmuxSession::~TmuxSession() { tmux({"kill-server"}); }

// Leaves out `setup` and the stty, status and "ended" steps of pane_script, so a program started
// this way at an interactive shell gives wait_for_end nothing to find.
std::string TmuxSession::program_command() const {
    return command_line(run_, temporary_.path) + " " + run_.redirections;
}

void TmuxSession::resize(int columns, int rows) {
    tmux({"resize-window", "-t", session, "-x", std::to_string(columns), "-y", std::to_string(rows)});
    // screen() cuts or fills its rows to this number.
    rows_ = rows;
}

RunResult TmuxSession::tmux(std::vector<std::string> arguments) {
    // -u: the screen's characters come back as UTF-8 whatever the locale.
    arguments.insert(arguments.begin(), {"-u", "-L", socket_});
    RunOptions options;
    options.arguments = std::move(arguments);
    options.environment = {{"TMUX_TMPDIR", temporary_.path.string()}, {"TMUX", std::nullopt}};
    options.time_limit = std::chrono::seconds(10);
    return run_program(tmux_program(), options);
}

std::optional<pid_t> TmuxSession::program_pid(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const auto file = temporary_.path / "pid";
    for (;;) {
        if (std::filesystem::exists(file)) {
            const std::string text = read_file(file);
            // The shell creates the file before echo writes to it, so it can be seen empty. Only
            // the final newline shows that the number is whole.
            if (!text.empty() && text.back() == '\n') return static_cast<pid_t>(std::stol(text));
        }
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        sleep_a_little();
    }
}

bool TmuxSession::wait_until_reading_keys(std::chrono::milliseconds limit) {
    const std::string pane_tty = without_line_end(tmux({"display-message", "-p", "-t", session, "#{pane_tty}"}).output);
    // Terminal settings belong to the device, so this second descriptor sees what the program
    // sets. O_NOCTTY keeps the pane from becoming the test's controlling terminal, and O_CLOEXEC
    // keeps the descriptor out of child processes.
    const int fd = open(pane_tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool reading = false;
    while (!reading && std::chrono::steady_clock::now() < deadline) {
        termios modes{};
        reading = tcgetattr(fd, &modes) == 0 && (modes.c_lflag & ICANON) == 0;
        if (!reading) sleep_a_little();
    }
    close(fd);
    return reading;
}

void TmuxSession::send_keys(const std::vector<std::string>& keys) {
    std::vector<std::string> arguments{"send-keys", "-t", session};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    tmux(arguments);
}

// With -l, "Left" is typed as four letters; through send_keys it is the arrow key.
void TmuxSession::type(const std::string& text) { tmux({"send-keys", "-t", session, "-l", text}); }

Screen TmuxSession::screen() {
    // One command list, so the rows and the cursor belong to the same moment.
    RunResult captured = tmux({"capture-pane", "-p", "-t", session, ";", "display-message", "-p", "-t", session,
                               "#{cursor_y} #{cursor_x} #{cursor_flag}"});
    std::vector<std::string> lines;
    std::istringstream stream(captured.output);
    std::string line;
    while (std::getline(stream, line)) lines.push_back(line);
    Screen result;
    if (lines.empty()) return result;
    // The last line is the answer of display-message, counted from 0: "4 10 1" becomes row 5,
    // column 11, visible.
    std::istringstream cursor(lines.back());
    int visible = 0;
    cursor >> result.cursor_row >> result.cursor_column >> visible;
    result.cursor_visible = visible != 0;
    ++result.cursor_row;
    ++result.cursor_column;
    lines.pop_back();
    // Guarantees one entry per terminal row, so Screen::row accepts 1 to rows_ even where the
    // output was shorter.
    lines.resize(static_cast<std::size_t>(rows_));
    for (auto& row : lines) result.rows.push_back(trimmed(row));
    return result;
}

std::string TmuxSession::modes(const std::string& pane) {
    return describe_modes(tmux({"display-message", "-p", "-t", pane, modes_format}).output);
}

TmuxSession::Wait TmuxSession::wait_for(const std::function<bool(const Screen&)>& ready,
                                        std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        Screen seen = screen();
        // A capture without rows never reaches `ready`, which may therefore index rows freely. The
        // deadline is checked afterwards, so even a zero limit looks once.
        if (!seen.rows.empty() && ready(seen)) return {true, seen};
        if (std::chrono::steady_clock::now() > deadline) return {false, seen};
        sleep_a_little();
    }
}

std::optional<TmuxSession::Ending> TmuxSession::wait_for_end(std::chrono::milliseconds limit) {
    const auto& files = temporary_.path;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!std::filesystem::exists(files / "ended")) {
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        sleep_a_little();
    }
    auto optional_file = [&](const char* name) {
        return std::filesystem::exists(files / name) ? read_file(files / name) : std::string();
    };
    return Ending{std::stoi(read_file(files / "status")), optional_file("before"), optional_file("after")};
}

// Compares with a fresh pane instead of fixed values, so tmux's own defaults need not be known
// here. The program's pane must still be open.
std::string TmuxSession::unrestored(const Ending& ending) {
    std::string faults;
    if (ending.settings_after != ending.settings_before)
        faults += "settings " + without_line_end(ending.settings_after) + " instead of " +
                  without_line_end(ending.settings_before) + "; ";
    // A new window's pane, which no program has touched, in the same size.
    const std::string fresh_pane = without_line_end(
        tmux({"new-window", "-d", "-P", "-F", "#{pane_id}", "-t", session, "exec sleep 100000"}).output);
    // At the pane's size, which a test may have changed.
    std::istringstream size(tmux({"display-message", "-p", "-t", session, "#{window_width} #{window_height}"}).output);
    std::string width, height;
    size >> width >> height;
    // The scroll region's lower end depends on the height, so panes of 25 and 50 rows would differ
    // without any fault of the program.
    tmux({"resize-window", "-t", fresh_pane, "-x", width, "-y", height});
    const std::string fresh = modes(fresh_pane);
    tmux({"kill-pane", "-t", fresh_pane});
    // The new window was opened with -d and never became current, so the session's name still
    // leads to the program's pane.
    const std::string now = modes(session);
    if (now != fresh) faults += "modes: " + now + " instead of " + fresh;
    return faults;
}

}  // namespace zolt::testing
