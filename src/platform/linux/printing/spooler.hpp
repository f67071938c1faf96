#pragma once
// The print spooler (CUPS), reached through its own commands, for a printer
// port without a device: lpstat tells which destinations take jobs, and a
// job is an lp reading the calendar on its standard input. Nothing is
// linked: the program is static, and libcups cannot be.

#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.hpp"
#include "platform/linux/process/child_commands.hpp"

namespace zolt::platform {

// The spooler as lpstat describes it, read in the C locale: `lpstat -r -d
// -a` (every destination), or `lpstat -r -a NAME` (that one alone; nothing
// when there is none).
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

// How long a spooler command may give no answer before the port is a
// printer that does not respond (error::device_timeout): lpstat's whole
// answer, lp taking more of the job, lp's end once it has the whole job.
// Long enough for a busy scheduler; the tests shorten it.
constexpr int spooler_answer_limit_ms = 30'000;

// One job: lp and the write end of the pipe to its standard input.
struct SpoolerJob {
    ChildCommand lp;
    int input = -1;
    int answer_limit_ms = spooler_answer_limit_ms;
    bool begun = false;  // bytes have been given to the job
    bool stuck = false;  // lp took nothing within the limit
};

// Asks lpstat where port n prints and starts lp there. With nothing
// started: error::device_unavailable when the spooler has no destination
// for the port that takes jobs, is not running, or its commands cannot be
// started; error::device_timeout when lpstat gives no answer within the
// limit. Throws Terminated when told to end meanwhile.
ErrorCode start_spooler_job(int port, int answer_limit_ms, SpoolerJob& job);

// The bytes go to lp whole; the job's first byte, when a form feed, is not
// sent, as a job always starts on a fresh sheet. error::device_fault when
// lp has stopped reading; error::device_timeout when it takes nothing
// within the limit, or takes no more at once after the program was told
// to end. Throws Terminated when told to end while it waits.
ErrorCode write_spooler_job(SpoolerJob& job, std::string_view bytes);

// Closes lp's input, which submits the job, and waits for lp:
// error::device_fault unless it ended with status 0, error::device_timeout
// (lp ended) when it did not end within the limit or had already stopped
// taking the job. Told to end before or while it waits, lp, which has all
// it will get, has a short grace to submit it before it is ended; told to
// end while it waits, the close throws Terminated.
ErrorCode finish_spooler_job(SpoolerJob& job);

}  // namespace zolt::platform
