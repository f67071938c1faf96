#include "support/tmux_session.hpp"

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace zolt::testing {
namespace {

constexpr int columns = 80;
constexpr int rows = 25;
const std::string session = "zolt";

std::filesystem::path tmux_program() {
    const char* path = std::getenv("PATH");
    std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        std::filesystem::path candidate = std::filesystem::path(directory) / "tmux";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

std::string Screen::text() const {
    std::ostringstream out;
    for (std::size_t i = 0; i < rows.size(); ++i) out << (i + 1 < 10 ? " " : "") << i + 1 << "|" << rows[i] << "\n";
    out << "cursor at row " << cursor_row << ", column " << cursor_column << (cursor_visible ? "" : ", hidden") << "\n";
    return out.str();
}

bool TmuxSession::available() { return !tmux_program().empty(); }

TmuxSession::TmuxSession(std::string command, std::filesystem::path directory, std::string setup) {
    static std::atomic<int> sessions{0};
    socket_ = "zolt-" + std::to_string(getpid()) + "-" + std::to_string(sessions++);
    const auto& files = temporary_.path;
    write_file(files / "tmux.conf", "set -g status off\n");
    write_file(files / "run.sh", setup + "\n"
                                 "stty -g > " + quoted(files / "before") + "\n" +
                                 command + "\n"
                                 "echo $? > " + quoted(files / "status") + "\n"
                                 "stty -g > " + quoted(files / "after") + "\n"
                                 ": > " + quoted(files / "ended") + "\n"
                                 "exec sleep 100000\n");
    RunResult started = tmux({"-f", (files / "tmux.conf").string(), "new-session", "-d", "-x", std::to_string(columns),
                              "-y", std::to_string(rows), "-s", session, "-c", directory.string(),
                              "sh " + quoted(files / "run.sh")});
    if (started.status != 0) throw std::runtime_error("tmux new-session failed: " + describe(started));
}

TmuxSession::~TmuxSession() { tmux({"kill-server"}); }

RunResult TmuxSession::tmux(std::vector<std::string> arguments) {
    // -u: the screen's characters come back as UTF-8 whatever the locale.
    arguments.insert(arguments.begin(), {"-u", "-L", socket_});
    RunOptions options;
    options.arguments = std::move(arguments);
    options.environment = {{"TMUX_TMPDIR", temporary_.path.string()}, {"TMUX", std::nullopt}};
    options.time_limit = std::chrono::seconds(10);
    return run_program(tmux_program(), options);
}

void TmuxSession::send_keys(const std::vector<std::string>& keys) {
    std::vector<std::string> arguments{"send-keys", "-t", session};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    tmux(arguments);
}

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
    std::istringstream cursor(lines.back());
    int visible = 0;
    cursor >> result.cursor_row >> result.cursor_column >> visible;
    result.cursor_visible = visible != 0;
    ++result.cursor_row;
    ++result.cursor_column;
    lines.pop_back();
    lines.resize(rows);
    for (auto& row : lines) result.rows.push_back(trimmed(row));
    return result;
}

TmuxSession::Wait TmuxSession::wait_for(const std::function<bool(const Screen&)>& ready,
                                        std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        Screen seen = screen();
        if (!seen.rows.empty() && ready(seen)) return {true, seen};
        if (std::chrono::steady_clock::now() > deadline) return {false, seen};
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

TmuxSession::Wait TmuxSession::wait_for_row(int row, const std::string& text, std::chrono::milliseconds limit) {
    return wait_for([&](const Screen& seen) { return seen.row(row) == text; }, limit);
}

std::optional<TmuxSession::Ending> TmuxSession::wait_for_end(std::chrono::milliseconds limit) {
    const auto& files = temporary_.path;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!std::filesystem::exists(files / "ended")) {
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Ending{std::stoi(read_file(files / "status")), read_file(files / "before"), read_file(files / "after")};
}

}  // namespace zolt::testing
