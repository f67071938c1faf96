#include "support/private_spooler.hpp"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zolt::testing {
namespace {

namespace fs = std::filesystem;

// Appends the job's file (the sixth argument, or standard input) to the
// file the device URI names, and the job's title and document format to
// that name with ".jobs"; without arguments it lists its device kind, as a
// backend must.
constexpr const char* capture_backend = R"(#!/bin/sh
# capture:PATH appends each job's file to PATH
if [ $# -eq 0 ]; then echo 'file capture "Unknown" "Capture to a file"'; exit 0; fi
printf '%s %s\n' "$3" "$CONTENT_TYPE" >> "${DEVICE_URI#capture:}.jobs"
if [ -n "$6" ]; then cat "$6"; else cat; fi >> "${DEVICE_URI#capture:}"
)";

// The commands the tests run, and the scheduler.
const char* const needed_commands[] = {"cupsd",      "lp",         "lpstat",     "lpadmin",
                                       "cupsaccept", "cupsreject", "cupsenable", "cupsdisable"};

// Connecting is the test, because a socket file can exist with nobody listening on it.
bool answers(const fs::path& socket_path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying one byte less than the field holds leaves the last zero from the initialisation as
    // terminator.
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// The process id a stand-in wrote to the file; -1 while there is none.
pid_t pid_in(const fs::path& file) {
    if (!fs::exists(file)) return -1;
    const std::string text = read_file(file);
    // The file can exist before its text is written; an empty one counts as no process yet, so
    // callers that poll try again.
    return text.empty() ? -1 : static_cast<pid_t>(std::stol(text));
}

// Blank lines are dropped, so empty output gives an empty vector, which wait_until_jobs_done takes
// to mean that no job is left.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

}  // namespace

fs::path system_command(const std::string& name) {
    for (const char* directory : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
        fs::path path = fs::path(directory) / name;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

// Names the first thing found missing, so that a test can give a reason before it tries to
// construct a spooler.
std::optional<std::string> PrivateSpooler::unavailable() {
    for (const char* name : needed_commands) {
        if (system_command(name).empty()) {
            return std::string("the CUPS scheduler and its commands are not installed (no ") + name +
                   "; install cups and cups-client)";
        }
    }
    if (!fs::exists("/usr/lib/cups/daemon/cups-exec")) {
        return std::string("the CUPS scheduler's helpers are not in /usr/lib/cups/daemon (install cups)");
    }
    return std::nullopt;
}

PrivateSpooler::PrivateSpooler() {
    const fs::path& d = directory_.path;
    for (const char* part : {"root", "spool", "temp", "cache", "state", "log", "ssl", "bin", "bin/backend"}) {
        fs::create_directories(d / part);
    }
    // The system's helper programs and filters, and a backend of our own.
    fs::create_directory_symlink("/usr/lib/cups/daemon", d / "bin/daemon");
    // cupsd looks for daemon, filter and backend below ServerBin. Linking the first two borrows
    // the system's programs, while the backend directory holds just the capture script.
    fs::create_directory_symlink("/usr/lib/cups/filter", d / "bin/filter");
    write_file(d / "bin/backend/capture", capture_backend);
    // 0700: run as the scheduler's own user (root runs it as root), which
    // owns the capture files.
    fs::permissions(d / "bin/backend/capture", fs::perms::owner_all);
    // Filters run as the scheduler's user for jobs (lp when root starts
    // it) and keep their files here.
    fs::permissions(d / "temp", fs::perms::all | fs::perms::sticky_bit);

    // Listens on the socket in the temporary directory and opens no network port. The open policy
    // lets lpadmin work without a password, and the kept job history is what all_jobs lists after
    // jobs have finished.
    write_file(d / "cupsd.conf",
               "Listen " + server() +
                   "\n"
                   "LogLevel debug\n"
                   "Browsing No\n"
                   "WebInterface No\n"
                   "DefaultAuthType None\n"
                   "MaxJobs 0\n"
                   "PreserveJobHistory Yes\n"
                   "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                   "<Policy default>\n<Limit All>\nOrder deny,allow\nAllow all\n</Limit>\n</Policy>\n");
    // Spool, cache, state and logs all point into the temporary directory, so the system's queues
    // stay out of it and the files go when the directory does.
    write_file(d / "cups-files.conf",
               "ServerRoot " + (d / "root").string() + "\nRequestRoot " + (d / "spool").string() + "\nTempDir " +
                   (d / "temp").string() + "\nCacheDir " + (d / "cache").string() + "\nStateDir " +
                   (d / "state").string() + "\nServerBin " + (d / "bin").string() + "\nServerKeychain " +
                   (d / "ssl").string() + "\nAccessLog " + (d / "log/access_log").string() + "\nErrorLog " +
                   (d / "log/error_log").string() + "\nPageLog " + (d / "log/page_log").string() + "\nPrintcap " +
                   (d / "printcap").string() + "\nFileDevice Yes\n");
    RunOptions options;
    // -f keeps cupsd in the foreground; otherwise it would detach, and cupsd_ would hold the id of
    // a process that had already ended.
    options.arguments = {"-f", "-c", (d / "cupsd.conf").string(), "-s", (d / "cups-files.conf").string()};
    options.working_directory = d;
    cupsd_ = std::make_unique<ChildProcess>(system_command("cupsd"), options);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!answers(server())) {
        // A cupsd that has already ended, for instance over a bad configuration, stops the wait at
        // once instead of after 20 seconds. The exception carries both its error output and its
        // log, since the reason may be in either.
        if (std::chrono::steady_clock::now() > deadline || process_state(cupsd_->pid()) == 'Z' ||
            process_state(cupsd_->pid()) == 0) {
            throw std::runtime_error("the private cupsd did not start: " + cupsd_->error_output() +
                                     read_file(d / "log/error_log"));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

PrivateSpooler::~PrivateSpooler() { stop(); }

std::string PrivateSpooler::server() const { return (directory_.path / "cups.sock").string(); }

// CUPS client commands take a value that begins with a slash as the path of a local socket, so
// they reach this scheduler instead of the system's.
std::map<std::string, std::optional<std::string>> PrivateSpooler::environment() const {
    return {{"CUPS_SERVER", server()}};
}

// A raw queue passes the job on without filters, so the capture file holds the bytes that were
// submitted. -E has to follow -p: there it enables the queue and accepts jobs, while before it the
// option asks for encryption.
void PrivateSpooler::add_queue(const std::string& name) {
    command("lpadmin", {"-p", name, "-v", "capture:" + capture_file(name).string(), "-m", "raw", "-E"});
}

// With a PPD the job goes through the filters, so the captured bytes may differ from those
// submitted. The options come last and are passed to lpadmin as they are.
void PrivateSpooler::add_queue(const std::string& name, const fs::path& ppd, const std::vector<std::string>& options) {
    std::vector<std::string> arguments{"-p", name,         "-v", "capture:" + capture_file(name).string(),
                                       "-P", ppd.string(), "-E"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    command("lpadmin", arguments);
}

fs::path PrivateSpooler::capture_file(const std::string& name) const { return directory_.path / ("printed-" + name); }

// A missing file means that nothing has been printed yet and gives an empty string, not an error.
std::string PrivateSpooler::captured(const std::string& name) const {
    return fs::exists(capture_file(name)) ? read_file(capture_file(name)) : std::string();
}

std::vector<std::string> PrivateSpooler::captured_jobs(const std::string& name) const {
    const fs::path jobs = capture_file(name).string() + ".jobs";
    return fs::exists(jobs) ? lines_of(read_file(jobs)) : std::vector<std::string>{};
}

std::string PrivateSpooler::command(const std::string& name, const std::vector<std::string>& arguments) const {
    RunOptions options;
    options.arguments = arguments;
    options.environment = environment();
    // Keeps messages in one language whatever the tester's locale. It is set on the copy, so the
    // map from environment() does not carry it.
    options.environment["LC_ALL"] = "C";
    const RunResult result = run_program(system_command(name), options);
    if (result.status != 0) {
        throw std::runtime_error(name + " failed (" + describe(result) + "): " + result.output);
    }
    return result.output;
}

std::vector<std::string> PrivateSpooler::all_jobs() const { return lines_of(command("lpstat", {"-W", "all", "-o"})); }

std::vector<std::string> PrivateSpooler::unfinished_jobs() const {
    return lines_of(command("lpstat", {"-W", "not-completed", "-o"}));
}

// The queue is asked before the deadline is looked at, so even a limit of zero gets one check.
bool PrivateSpooler::wait_until_jobs_done(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!unfinished_jobs().empty()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The scheduler is waited for before the pointer is reset, and the temporary directory goes after
// that, as a member. A second call finds no process and returns, so a test may stop the spooler
// before the destructor does.
void PrivateSpooler::stop() {
    if (!cupsd_) return;
    cupsd_->kill_all();
    cupsd_->wait_for_end();
    cupsd_.reset();
}

// A stopped scheduler keeps its socket, so a client can still connect but then waits for a reply.
// Not to be called after stop(), which leaves cupsd_ empty.
void PrivateSpooler::pause() const { kill(cupsd_->pid(), SIGSTOP); }

void PrivateSpooler::resume() const { kill(cupsd_->pid(), SIGCONT); }

LateLp::LateLp() {
    fs::create_directory(directory_.path / "bin");
    fs::create_symlink(ZOLT_LATE_LP_EXECUTABLE, directory_.path / "bin/lp");
}

std::map<std::string, std::optional<std::string>> LateLp::environment() const {
    const char* path = std::getenv("PATH");
    return {{"PATH", (directory_.path / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")},
            {"ZOLT_LATE_LP_DIR", directory_.path.string()},
            {"ZOLT_REAL_LP", system_command("lp").string()}};
}

bool LateLp::wait_until_started(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(directory_.path / "started")) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The file's existence is the whole message, so it is left empty.
void LateLp::let_go() const { write_file(directory_.path / "go", ""); }

// -1 until the file "started" holds a number, which can be slightly later than wait_until_started
// returns, as that checks just for the file.
pid_t LateLp::session() const { return pid_in(directory_.path / "started"); }

std::string LateLp::arguments() const {
    return fs::exists(directory_.path / "arguments") ? read_file(directory_.path / "arguments") : std::string();
}

StuckCommand::StuckCommand(std::string name, std::string how) : name_(std::move(name)), how_(std::move(how)) {
    fs::create_directory(directory_.path / "bin");
    // Uses name_ because the parameter has been moved from. The link bears the command's own name,
    // so a search of PATH finds it.
    fs::create_symlink(ZOLT_STUCK_COMMAND_EXECUTABLE, directory_.path / "bin" / name_);
}

StuckCommand::~StuckCommand() {
    if (const pid_t session = this->session(); session > 0) {
        for (const pid_t pid : running_in_session(session)) kill(pid, SIGKILL);
    }
}

std::map<std::string, std::optional<std::string>> StuckCommand::environment() const {
    const char* path = std::getenv("PATH");
    return {{"PATH", (directory_.path / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")},
            {"ZOLT_STUCK_DIR", directory_.path.string()},
            {"ZOLT_STUCK_HOW", how_},
            {"ZOLT_REAL_COMMAND", system_command(name_).string()}};
}

bool StuckCommand::wait_until_stuck(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Waits for a number in the file and not just for the file, so session() is usable as soon as
    // this returns true.
    while (session() < 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The file is named after the command: for "lp" it is "lp.pid".
pid_t StuckCommand::session() const { return pid_in(directory_.path / (name_ + ".pid")); }

}  // namespace zolt::testing
