#pragma once
// A child process that stays alive while the test talks to it: standard
// input a pipe the test writes when it likes (or closed), standard output a
// pipe (or closed), both outputs collected by a thread, signals sent to it
// and its end awaited against a deadline. Like the runner's children it
// starts a session of its own, so it has no controlling terminal.

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace zolt::testing {

struct ChildOptions {
    std::filesystem::path program;
    std::vector<std::string> arguments;       // after the program's own name
    std::filesystem::path working_directory;  // empty: the test's own
    bool close_input = false;                 // start with standard input closed (<&-)
    bool close_output = false;                // start with standard output closed (>&-)
    bool output_unread = false;               // standard output a pipe nobody reads (| true)
    std::optional<unsigned long> file_size_limit;  // RLIMIT_FSIZE in bytes
    std::vector<std::string> environment;          // "NAME=value", added to the test's own
};

struct ChildEnd {
    std::optional<int> status;  // nullopt when a signal ended it
    int signal = 0;
};

class ChildProcess {
public:
    explicit ChildProcess(const ChildOptions& options);
    ~ChildProcess();  // kills and reaps a child still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    void write_input(std::string_view bytes);
    void close_input();

    // Polls until the child sleeps with every byte written to it read: it
    // waits for more input. False when that did not happen within `limit`.
    bool wait_until_waiting_for_input(std::chrono::milliseconds limit = std::chrono::seconds(20));

    // The end, once the child has ended within `limit`.
    std::optional<ChildEnd> wait_for_end(std::chrono::milliseconds limit = std::chrono::seconds(20));

    std::string output();
    std::string error_output();

private:
    void collect();

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int errors_ = -1;
    std::optional<ChildEnd> end_;
    std::mutex mutex_;
    std::string output_bytes_;
    std::string error_bytes_;
    std::thread collector_;
};

// Moves a descriptor of this process above the standard ones (0 to 2),
// close-on-exec. Run with a standard handle closed, a new pipe can take its
// number, and a child's dup2 onto that same number would keep the flag and
// lose the pipe at exec.
int above_standard(int fd);

// Polls a child of this process until it ends; its end, or nullopt when it
// has not ended within `limit`.
std::optional<ChildEnd> await_child(pid_t pid, std::chrono::milliseconds limit);

// "status 255", "signal 15", for failure messages.
std::string describe(const ChildEnd& end);

// The state letter of /proc/<pid>/stat ('R', 'S', 'Z', ...); 0 when the
// process is gone.
char process_state(pid_t pid);

}  // namespace zolt::testing
