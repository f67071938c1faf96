/*
 * Runs the program in a terminal emulator on a private X server and follows it through small files
 * that a shell script leaves in files_. The constructor starts the server, learns its display
 * number, starts the emulator on the script and waits until the window has the focus, so that keys
 * sent afterwards arrive there. wait_until_idle finds the terminal and the process through the
 * files `tty` and `pid`; wait_for_end waits for `ended` and then reads the rest.
 */
#include "support/emulator_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <ostream>
#include <stdexcept>

#include "support/program_run.hpp"

namespace zolt::testing {
namespace {

using Clock = std::chrono::steady_clock;

void pause_a_little() {
    pollfd none{-1, 0, 0};
    poll(&none, 0, 20);
}

// The script the emulator runs: the program between two `stty -g`, its
// process id and its terminal noted first, its status after.
std::string emulator_script(const std::filesystem::path& files, const std::filesystem::path& directory) {
    const auto file = [&](const char* name) { return shell_quoted((files / name).string()); };
    // `tty` is renamed into place, so it is complete as soon as it exists. The inner sh gets the
    // `pid` file as $0 and the program as $@; exec keeps the process id, so the number noted is
    // the program's own. `ended` is created last, which makes its existence the sign that `status`
    // and `after` have been written.
    return "tty > " + file("tty.part") + " && mv " + file("tty.part") + " " + file("tty") +
           "\n"
           "stty -g > " +
           file("before") + "\ncd " + shell_quoted(directory.string()) +
           "\n"
           "sh -c 'echo $$ > \"$0\"; exec \"$@\"' " +
           file("pid") + " " + shell_quoted(ZOLT_EXECUTABLE) +
           "\n"
           "echo $? > " +
           file("status") + "\nstty -g > " + file("after") + "\n: > " + file("ended") + "\n";
}

std::string without_line_end(std::string text) {
    // For a text of line ends alone find_last_not_of gives npos, and npos + 1 wraps to 0, so
    // everything is erased.
    text.erase(text.find_last_not_of('\n') + 1);
    return text;
}

// A file the script writes, once it is there with its line end.
std::optional<std::string> noted(const std::filesystem::path& file) {
    if (!std::filesystem::exists(file)) return std::nullopt;
    std::string text = read_file(file);
    // The shell creates the file before the command writes to it, so a file that is empty or lacks
    // its line end is still being written and counts as not there yet.
    if (text.empty() || text.back() != '\n') return std::nullopt;
    return without_line_end(text);
}

}  // namespace

void PrintTo(const Emulator& emulator, std::ostream* os) { *os << emulator.name; }

Emulator xterm_emulator() {
    // xterm's defaults for Alt (an 8-bit character, no Esc).
    return {"xterm",
            "xterm",
            {"-geometry", "80x25", "-xrm", "XTerm*metaSendsEscape: false", "-xrm", "XTerm*eightBitInput: true"},
            "xterm",
            "xterm"};
}

Emulator urxvt_emulator() { return {"urxvt", "urxvt", {"-geometry", "80x25"}, "URxvt", "rxvt-unicode"}; }

Emulator st_emulator() { return {"st", "stterm", {"-g", "80x25"}, "st-256color", "stterm"}; }

Emulator mlterm_emulator() { return {"mlterm", "mlterm", {"-g", "80x25"}, "mlterm", "mlterm"}; }

std::string EmulatorSession::unavailable(const Emulator& emulator) {
    std::string missing;
    // Collects every missing program, so that one message names them all, as in "not installed:
    // Xvfb, xdotool (...)".
    for (const std::string& program : {std::string("Xvfb"), std::string("xdotool"), emulator.program})
        if (program_on_path(program).empty()) missing += (missing.empty() ? "" : ", ") + program;
    if (missing.empty()) return "";
    return "not installed: " + missing + " (make test installs xvfb, xdotool and " + emulator.package + " as root)";
}

EmulatorSession::EmulatorSession(const Emulator& emulator, const std::filesystem::path& directory) {
    // The server writes the display number it chose on standard output.
    RunOptions server;
    server.arguments = {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"};
    server.time_limit = std::chrono::seconds(20);
    server_ = std::make_unique<ChildProcess>(program_on_path("Xvfb"), server);
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    // The number is complete only with its line end: "99\n" becomes display ":99". Waiting with a
    // limit of 0 merely asks whether the server has already ended, so a failed start is reported
    // at once instead of after 20 seconds.
    while (server_->output().find('\n') == std::string::npos) {
        if (Clock::now() > deadline || server_->wait_for_end(std::chrono::milliseconds(0)))
            throw std::runtime_error("Xvfb did not start: " + server_->error_output());
        pause_a_little();
    }
    display_ = ":" + without_line_end(server_->output());

    write_file(files_.path / "run.sh", emulator_script(files_.path, directory));
    const std::filesystem::path home = files_.path / "home";
    std::filesystem::create_directory(home);
    RunOptions terminal;
    terminal.arguments = emulator.arguments;
    // `-e` comes last because what follows it is the command to run. In the environment below,
    // nullopt removes the inherited TERM, leaving the emulator to set its own.
    terminal.arguments.insert(terminal.arguments.end(), {"-e", "sh", (files_.path / "run.sh").string()});
    // UTF-8, as in a usual desktop.
    terminal.environment = {
        {"DISPLAY", display_}, {"LC_ALL", "C.UTF-8"}, {"HOME", home.string()}, {"TERM", std::nullopt}};
    emulator_ = std::make_unique<ChildProcess>(program_on_path(emulator.program), terminal);
    // Keys go to the window with the input focus, once it is on the screen.
    const auto shown_by = Clock::now() + std::chrono::seconds(20);
    // `%1` is the first window the search found. A failed attempt is repeated, and the deadline is
    // looked at only between attempts, so one that is under way can run past it.
    while (!xdotool(
        {"search", "--sync", "--onlyvisible", "--class", emulator.window_class, "windowfocus", "--sync", "%1"})) {
        if (Clock::now() > shown_by) throw std::runtime_error("the " + emulator.name + " window did not come up");
        pause_a_little();
    }
}

EmulatorSession::~EmulatorSession() {
    // The emulator goes before the display it draws on, and both before files_, which is destroyed
    // after this body. If the constructor throws, this body does not run, but the members' reverse
    // order of declaration gives the same sequence.
    emulator_.reset();
    server_.reset();
}

bool EmulatorSession::xdotool(std::vector<std::string> arguments) {
    RunOptions options;
    options.arguments = std::move(arguments);
    options.environment = {{"DISPLAY", display_}};
    options.time_limit = std::chrono::seconds(20);
    return run_program(program_on_path("xdotool"), options).status == 0;
}

void EmulatorSession::xdotool_or_throw(std::vector<std::string> arguments) {
    // Passed as a copy, not moved, since the message still needs the first argument.
    if (!xdotool(arguments)) throw std::runtime_error("xdotool " + arguments.front() + " failed");
}

bool EmulatorSession::wait_until_idle(std::chrono::milliseconds limit) {
    // One deadline covers both phases: waiting for the script's notes and then for the program to
    // settle.
    const auto deadline = Clock::now() + limit;
    std::optional<std::string> tty, pid;
    while (!(tty = noted(files_.path / "tty")) || !(pid = noted(files_.path / "pid"))) {
        if (Clock::now() > deadline) return false;
        pause_a_little();
    }
    // O_NOCTTY keeps the emulator's terminal from becoming the test's own controlling terminal.
    const int fd = open(tty->c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // Twice in a row: raw mode, nothing left unread, the program asleep.
    int idle = 0;
    while (idle < 2 && Clock::now() < deadline) {
        termios modes{};
        int unread = -1;
        // The conditions are sampled together, and one that fails sets the count back to 0: yes,
        // no, yes, yes counts 1, 0, 1, 2. For a process that is gone process_state gives 0, so an
        // ended program is not taken for an idle one.
        const bool now = tcgetattr(fd, &modes) == 0 && (modes.c_lflag & ICANON) == 0 &&
                         ioctl(fd, FIONREAD, &unread) == 0 && unread == 0 &&
                         process_state(static_cast<pid_t>(std::stol(*pid))) == 'S';
        idle = now ? idle + 1 : 0;
        poll(nullptr, 0, 50);
    }
    close(fd);
    return idle >= 2;
}

void EmulatorSession::press(const std::vector<std::string>& keys) {
    std::vector<std::string> arguments{"key", "--delay", "30"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    xdotool_or_throw(arguments);
}

void EmulatorSession::type(const std::string& text) { xdotool_or_throw({"type", "--delay", "30", text}); }

std::optional<EmulatorSession::Ending> EmulatorSession::wait_for_end(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!std::filesystem::exists(files_.path / "ended")) {
        if (Clock::now() > deadline) return std::nullopt;
        pause_a_little();
    }
    const auto text = [&](const char* name) { return noted(files_.path / name).value_or(""); };
    // The status is the shell's $?, so a program ended by signal 15 shows as 143 (128 + 15). An
    // absent `status` would make std::stoi throw.
    return Ending{std::stoi(text("status")), text("before"), text("after")};
}

}  // namespace zolt::testing
