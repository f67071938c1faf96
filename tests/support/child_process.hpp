#pragma once
// A program run as a child process that lives while the test talks to it:
// its input written when the test likes, signals sent to its pid, its
// outputs collected by a thread and its end awaited against a deadline.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/types.h>

#include "support/files.hpp"
#include "support/run_options.hpp"

namespace zolt::testing {

struct ChildEnd {
    std::optional<int> status;  // the exit status; nullopt when a signal ended it
    int signal = 0;             // the signal that ended it, 0 if none
};

class ChildProcess {
  public:
    // Starts `program`; the bytes of `options.input` are written first, and
    // the input stays open for more. Run as another user, the program is a
    // copy in a fresh folder that user can reach, wherever the build is.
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
    void read_into(int& fd, std::string& bytes);
    void reap();

    std::unique_ptr<TemporaryDirectory> reachable_copy_;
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

// "status 255", "signal 15", for failure messages.
std::string describe(const ChildEnd& end);

// The state letter of /proc/<pid>/stat ('R', 'S', 'Z', ...); 0 when the
// process is gone.
char process_state(pid_t pid);

// The processes of the session (its leader's process id) that still run
// (zombies, which have ended, left out); waits up to `limit` for there to be
// none, so that one just sent SIGKILL has time to go.
std::vector<pid_t> running_in_session(pid_t session, std::chrono::milliseconds limit = std::chrono::milliseconds(0));

}  // namespace zolt::testing
