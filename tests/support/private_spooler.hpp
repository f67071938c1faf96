#pragma once
// A CUPS scheduler of the test's own: cupsd with a private configuration,
// spool, logs and programs in a temporary directory, listening only on a
// socket there. A program reaches it with CUPS_SERVER set to server(). Its
// queues are raw queues whose backend, a short shell script, appends each
// job's file to a capture file, so a test sees the exact bytes of a job;
// a queue may instead have a PPD's printer, whose filters turn the job into
// pages first.
// It runs as the test's user; as root, the backend runs as root too.

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/files.hpp"
#include "support/program_run.hpp"

namespace zolt::testing {

class PrivateSpooler {
  public:
    // Why no scheduler can be started here (cupsd or the client commands
    // missing); nullopt when one can.
    static std::optional<std::string> unavailable();

    // Starts cupsd and waits until it answers; throws when it does not.
    PrivateSpooler();
    ~PrivateSpooler();
    PrivateSpooler(const PrivateSpooler&) = delete;
    PrivateSpooler& operator=(const PrivateSpooler&) = delete;

    // The socket, for CUPS_SERVER.
    std::string server() const;
    // CUPS_SERVER for a program run.
    std::map<std::string, std::optional<std::string>> environment() const;

    // A raw queue capturing into capture_file(name), enabled and accepting.
    void add_queue(const std::string& name);
    // The same with the printer a PPD file describes: a job goes through the
    // system's filters, and the capture file gets what that printer would.
    // `options` are lpadmin's for the queue ("-o", "PageSize=A4").
    void add_queue(const std::string& name, const std::filesystem::path& ppd, const std::vector<std::string>& options);
    std::filesystem::path capture_file(const std::string& name) const;
    // What the queue's printer received so far.
    std::string captured(const std::string& name) const;
    // "TITLE FORMAT" of each job the queue's printer received.
    std::vector<std::string> captured_jobs(const std::string& name) const;

    // lpadmin, cupsaccept, cupsreject, cupsenable, cupsdisable, lpstat, ...
    // with the arguments; the output, and failure when the status is not 0.
    std::string command(const std::string& name, const std::vector<std::string>& arguments) const;

    void set_default(const std::string& queue) const { command("lpadmin", {"-d", queue}); }
    void reject_jobs(const std::string& queue) const { command("cupsreject", {queue}); }
    void disable(const std::string& queue) const { command("cupsdisable", {queue}); }
    void enable(const std::string& queue) const { command("cupsenable", {queue}); }

    // Every job the scheduler has had, done or not ("lpstat -W all -o").
    std::vector<std::string> all_jobs() const;
    // The jobs not yet done, pending or held ("lpstat -W not-completed -o").
    std::vector<std::string> unfinished_jobs() const;
    // Waits until no job is left unfinished; false when some still is.
    bool wait_until_jobs_done(std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

    // The scheduler ends; its queues stay configured but nothing answers.
    void stop();
    // The scheduler stalls (SIGSTOP): connections are taken, never answered.
    void pause() const;
    void resume() const;

    const std::filesystem::path& directory() const { return directory_.path; }

  private:
    TemporaryDirectory directory_;
    std::unique_ptr<ChildProcess> cupsd_;
};

// The real lp with a stand-in in front of it (tests/program_support/late_lp)
// for a program run with environment(): it records its arguments, shrinks
// the pipe on its input to one page and holds the job open until let_go().
class LateLp {
  public:
    LateLp();
    // PATH with the stand-in first, and where it finds the real lp.
    std::map<std::string, std::optional<std::string>> environment() const;
    // Waits until the stand-in runs; false when it did not within `limit`.
    bool wait_until_started(std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    void let_go() const;
    // lp's arguments, separated by blanks.
    std::string arguments() const;
    // lp's process id, which is its session's (the stand-in becomes lp in
    // the same process); -1 before it started.
    pid_t session() const;

  private:
    TemporaryDirectory directory_;
};

// A spooler command that never ends (tests/program_support/stuck_command),
// found as `name` ("lp" or "lpstat") by a program run with environment():
// `how` is its list of words (close-output, read-input, deaf, helper; or
// real, for the real command, whose session is then known). What is left
// of its session goes when this does.
class StuckCommand {
  public:
    StuckCommand(std::string name, std::string how);
    ~StuckCommand();
    StuckCommand(const StuckCommand&) = delete;
    StuckCommand& operator=(const StuckCommand&) = delete;

    // PATH with the stand-in first, and what it is to do.
    std::map<std::string, std::optional<std::string>> environment() const;
    // Waits until the stand-in has done what it was told and waits for
    // good; false when it did not within `limit`.
    bool wait_until_stuck(std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    // Its process id, which is its session's; -1 before it is stuck.
    pid_t session() const;

  private:
    TemporaryDirectory directory_;
    std::string name_;
    std::string how_;
};

// The path of a command in the usual system directories; empty when none.
std::filesystem::path system_command(const std::string& name);

}  // namespace zolt::testing
