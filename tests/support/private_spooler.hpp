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

  private:
    TemporaryDirectory directory_;
};

// The path of a command in the usual system directories; empty when none.
std::filesystem::path system_command(const std::string& name);

}  // namespace zolt::testing
