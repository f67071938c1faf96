#pragma once
// Runs a program as a child process for whole-program tests, either to its
// end (run_program) or alive while the test talks to it (ChildProcess):
// standard input given as bytes, a file, or closed; standard output
// captured, unread or closed; standard error captured; or a terminal as its
// controlling terminal. A working directory, environment changes, a file
// size limit and an unprivileged user can be given. The child starts a
// session of its own, so without a terminal given it has no controlling
// terminal, as in CI, and the signals tests send or cause reach it with
// their default actions, whatever the test runner inherited.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace zolt::testing {

struct StandardInput {
    enum class Kind { Bytes, File, Closed };
    Kind kind = Kind::Bytes;
    std::string bytes;           // Kind::Bytes: written through a pipe
    std::filesystem::path file;  // Kind::File: opened for reading

    static StandardInput of(std::string bytes) { return {Kind::Bytes, std::move(bytes), {}}; }
    static StandardInput from_file(std::filesystem::path file) { return {Kind::File, {}, std::move(file)}; }
    static StandardInput closed() { return {Kind::Closed, {}, {}}; }
};

enum class StandardOutput {
    Captured,
    Unread,  // a pipe nobody reads ("| true"): writes to it fail
    Closed,  // no standard output at all (">&-")
};

struct RunOptions {
    std::vector<std::string> arguments;  // after the program's own name
    StandardInput input;
    StandardOutput output = StandardOutput::Captured;
    // A terminal's path: the child's controlling terminal and its standard
    // input and output, which `input` and `output` then do not give.
    std::filesystem::path terminal;
    std::filesystem::path working_directory;  // empty: the test's own
    // Variables to set, or with nullopt to remove, in the inherited environment.
    std::map<std::string, std::optional<std::string>> environment;
    std::optional<unsigned long> file_size_limit;  // RLIMIT_FSIZE in bytes
    std::optional<uid_t> user;                     // run as this user (and group) id
    bool hangup_ignored = false;                   // SIGHUP ignored, as under nohup
    // run_program kills the child after this; a ChildProcess gives up
    // writing its input after it.
    std::chrono::milliseconds time_limit{60'000};
};

struct ChildEnd {
    std::optional<int> status;  // the exit status; nullopt when a signal ended it
    int signal = 0;             // the signal that ended it, 0 if none
};

struct RunResult {
    std::string output;         // standard output, byte for byte
    std::string error_output;   // standard error
    std::optional<int> status;  // the exit status; nullopt when a signal ended it
    int signal = 0;             // the signal that ended it, 0 if none
    bool timed_out = false;     // killed at the time limit
};

// A child process that lives while the test talks to it: its input written
// when the test likes, signals sent to its pid, its outputs collected by a
// thread and its end awaited against a deadline.
class ChildProcess {
  public:
    // Starts `program`; the bytes of `options.input` are written first, and
    // the input stays open for more.
    ChildProcess(const std::filesystem::path& program, const RunOptions& options);
    ~ChildProcess();  // kills and reaps a child still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Writes to the child's input pipe; false when not everything went in
    // within `limit` or the child no longer reads its input.
    bool write_input(std::string_view bytes, std::chrono::milliseconds limit = std::chrono::seconds(20));
    void close_input();

    // Polls until the child sleeps with every byte written to it read: it
    // waits for more input. False when that did not happen within `limit`.
    bool wait_until_waiting_for_input(std::chrono::milliseconds limit = std::chrono::seconds(20));

    // The end, once the child has ended within `limit` and its outputs have
    // been read to their end.
    std::optional<ChildEnd> wait_for_end(std::chrono::milliseconds limit = std::chrono::seconds(20));

    // Kills the child and whatever it started in its session.
    void kill_all();

    std::string output();
    std::string error_output();

  private:
    void collect();

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int errors_ = -1;
    std::mutex mutex_;
    std::condition_variable ended_;
    std::optional<ChildEnd> end_;
    std::string output_bytes_;
    std::string error_bytes_;
    std::thread collector_;
};

// Runs `program` to its end: the input's bytes written and then closed, the
// outputs collected, the child killed at the time limit.
RunResult run_program(const std::filesystem::path& program, const RunOptions& options = {});

// The built zolt executable.
RunResult run_zolt(const RunOptions& options = {});

// Calls `run(i)` for every i below `count`, a few at a time in threads of
// their own, for tests that run the program many times.
void in_parallel(std::size_t count, const std::function<void(std::size_t)>& run);

// "status 0", "killed by signal 9 after the time limit", ... with the
// standard error output, for failure messages.
std::string describe(const RunResult& result);
// "status 255", "signal 15", for failure messages.
std::string describe(const ChildEnd& end);

// The state letter of /proc/<pid>/stat ('R', 'S', 'Z', ...); 0 when the
// process is gone.
char process_state(pid_t pid);

// Runs `body` in a forked copy of this process and returns the text it
// returned, so that limits and user changes made there stay there.
std::string in_child(const std::function<std::string()>& body);

// Gives up root for the user nobody; false when that is not possible. A
// user without root privileges stays who it is.
bool drop_root();

// The report's address digits (" at address 1A2B:3C4D") replaced by
// XXXX:XXXX; only upper-case hexadecimal digits are recognised.
std::string mask_addresses(std::string text);

// Bytes shown with C escapes (\r, \n, \f, \xNN), for readable failures.
std::string escaped(std::string_view bytes);

}  // namespace zolt::testing
