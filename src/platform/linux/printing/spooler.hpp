#pragma once
// The print spooler (CUPS), reached through its own commands, for a printer
// port without a device: lpstat tells which destinations take jobs, and a
// job is an lp reading the calendar on its standard input. Nothing is
// linked: the program is static, and libcups cannot be.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.hpp"

namespace zolt::platform {

// The spooler as `lpstat -r -d -a` describes it, read in the C locale.
struct SpoolerState {
    struct Destination {
        std::string name;
        bool accepting = false;
    };
    bool running = false;
    std::string default_destination;  // empty when there is none
    std::vector<Destination> destinations;
};

SpoolerState read_spooler_state(std::string_view lpstat_output);

// Where LPTn's job goes: the destination named LPTn in any letter case, or
// for LPT1 only the default destination (queue empty: lp chooses it itself).
struct SpoolerChoice {
    bool available = false;
    std::string queue;
};

SpoolerChoice choose_destination(const SpoolerState& state, int port);

// One job: lp and the write end of the pipe to its standard input.
struct SpoolerJob {
    pid_t lp = -1;
    int input = -1;
    bool begun = false;  // bytes have been given to the job
};

// Asks lpstat where port n prints and starts lp there. error::device_unavailable,
// with nothing started, when the spooler has no destination for the port
// that takes jobs, is not running, or its commands cannot be started.
ErrorCode start_spooler_job(int port, SpoolerJob& job);

// The bytes go to lp whole; the job's first byte, when a form feed, is not
// sent, as a job always starts on a fresh sheet. error::device_fault when
// lp has stopped reading.
ErrorCode write_spooler_job(SpoolerJob& job, std::string_view bytes);

// Closes lp's input, which submits the job, and waits for lp:
// error::device_fault unless it ended with status 0.
ErrorCode finish_spooler_job(SpoolerJob& job);

}  // namespace zolt::platform
