#include "platform/linux/printing/spooler.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>

#include "platform/linux/process/handles.hpp"
#include "platform/linux/process/signals.hpp"

namespace zolt::platform {

namespace {

constexpr char form_feed = 12;
constexpr std::size_t most_lpstat_output = 1 << 20;
// Told to end, lp has this long to submit what it was given before it is ended.
constexpr int submit_grace_ms = 2000;

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

const SpoolerState::Destination* find_destination(const SpoolerState& state, std::string_view name) {
    for (const SpoolerState::Destination& destination : state.destinations) {
        if (same_ignoring_case(destination.name, name)) return &destination;
    }
    return nullptr;
}

// Reads the descriptor to its end, beside the signals, until the deadline;
// false when the deadline or an ending signal came first.
bool read_to_end(int fd, Deadline deadline, std::string& bytes) {
    std::array<char, 4096> block;
    for (;;) {
        const int left = milliseconds_left(deadline);
        if (left == 0 || ending_signal() != 0) return false;
        const short ready = wait_beside_signals(fd, POLLIN, left);
        if (!(ready & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return true;
        if (bytes.size() < most_lpstat_output) bytes.append(block.data(), static_cast<std::size_t>(n));
    }
}

// What lpstat says, in `words`, once it has said all and ended:
// error::device_unavailable when it cannot be started, error::device_timeout
// (and lpstat ended) when it has not within the limit. An ending signal
// meanwhile ends lpstat and throws Terminated.
ErrorCode ask_lpstat(const char* const argv[], int answer_limit_ms, std::string& words) {
    const std::optional<Pipe> pipe = open_pipe();
    if (!pipe) return error::device_unavailable;
    std::optional<ChildCommand> lpstat = start_command(argv, -1, pipe->write_end, true);
    ::close(pipe->write_end);
    if (!lpstat) {
        ::close(pipe->read_end);
        return error::device_unavailable;
    }
    fcntl(pipe->read_end, F_SETFL, fcntl(pipe->read_end, F_GETFL) | O_NONBLOCK);
    const Deadline deadline = deadline_in(answer_limit_ms);
    const bool said_all = read_to_end(pipe->read_end, deadline, words);
    ::close(pipe->read_end);
    // Its status says nothing: it is 0 even without a scheduler.
    if (said_all && wait_for_command(*lpstat, deadline)) return error::none;
    end_command(*lpstat);
    throw_if_ending();
    return error::device_timeout;
}

}  // namespace

SpoolerState read_spooler_state(std::string_view lpstat_output) {
    SpoolerState state;
    constexpr std::string_view default_is = "system default destination: ";
    constexpr std::string_view accepting = " accepting requests";
    constexpr std::string_view not_accepting = " not accepting requests";
    while (!lpstat_output.empty()) {
        const std::size_t end = lpstat_output.find('\n');
        const std::string_view line = lpstat_output.substr(0, end);
        lpstat_output.remove_prefix(end == std::string_view::npos ? lpstat_output.size() : end + 1);
        if (line.empty() || line.front() == '\t' || line.front() == ' ') continue;  // a reason under a destination
        if (line == "scheduler is running") {
            state.running = true;
        } else if (line.starts_with(default_is)) {
            state.default_destination = line.substr(default_is.size());
        } else if (const std::size_t name_end = line.find(' '); name_end != std::string_view::npos) {
            const std::string_view rest = line.substr(name_end);
            if (rest.starts_with(accepting)) {
                state.destinations.push_back({std::string(line.substr(0, name_end)), true});
            } else if (rest.starts_with(not_accepting)) {
                state.destinations.push_back({std::string(line.substr(0, name_end)), false});
            }
        }
    }
    return state;
}

SpoolerChoice choose_destination(const SpoolerState& state, int port) {
    if (!state.running || port < 1 || port > 3) return {};
    if (const auto* named = find_destination(state, "LPT" + std::to_string(port))) {
        return named->accepting ? SpoolerChoice{true, named->name} : SpoolerChoice{};
    }
    if (port != 1 || state.default_destination.empty()) return {};
    // The default may be an instance ("office/duplex") of a destination; one
    // that lpstat does not list (a printer found on the network) is left to lp.
    const std::string_view name =
        std::string_view(state.default_destination).substr(0, state.default_destination.find('/'));
    const auto* chosen = find_destination(state, name);
    return chosen == nullptr || chosen->accepting ? SpoolerChoice{true, ""} : SpoolerChoice{};
}

ErrorCode start_spooler_job(int port, int answer_limit_ms, SpoolerJob& job) {
    if (port < 1 || port > 3) return error::device_unavailable;
    throw_if_ending();
    // Only what the port's destination needs: for LPT2 and LPT3 the queue
    // named after the port (lpstat finds it in any letter case); for LPT1
    // every destination, as without an LPT1 queue the default is taken, and
    // only the list says whether it accepts jobs, in the same call.
    const std::string port_queue = "LPT" + std::to_string(port);
    const char* const every_destination[] = {"lpstat", "-r", "-d", "-a", nullptr};
    const char* const port_queue_only[] = {"lpstat", "-r", "-a", port_queue.c_str(), nullptr};
    std::string words;
    const ErrorCode asked = ask_lpstat(port == 1 ? every_destination : port_queue_only, answer_limit_ms, words);
    if (asked != error::none) return asked;
    const SpoolerChoice choice = choose_destination(read_spooler_state(words), port);
    if (!choice.available) return error::device_unavailable;

    const std::optional<Pipe> pipe = open_pipe();
    if (!pipe) return error::device_unavailable;
    std::vector<const char*> argv{"lp"};
    if (!choice.queue.empty()) {
        argv.push_back("-d");
        argv.push_back(choice.queue.c_str());
    }
    // Half an inch on every side (in points) on any queue, also one that
    // declares the whole sheet printable; a month's 71 columns at 10 to the
    // inch still fit on A4 and Letter.
    for (const char* argument : {"-o", "document-format=text/plain", "-o", "page-left=36", "-o", "page-top=36", "-o",
                                 "page-right=36", "-o", "page-bottom=36", "-t", "zolt"})
        argv.push_back(argument);
    argv.push_back(nullptr);
    const std::optional<ChildCommand> lp = start_command(argv.data(), pipe->read_end, -1, false);
    ::close(pipe->read_end);
    if (!lp) {
        ::close(pipe->write_end);
        return error::device_unavailable;
    }
    // Only this end waits in poll; lp's end stays blocking.
    fcntl(pipe->write_end, F_SETFL, fcntl(pipe->write_end, F_GETFL) | O_NONBLOCK);
    job = SpoolerJob{*lp, pipe->write_end, answer_limit_ms, false, false};
    return error::none;
}

ErrorCode write_spooler_job(SpoolerJob& job, std::string_view bytes) {
    if (!job.begun && !bytes.empty()) {
        job.begun = true;
        if (bytes.front() == form_feed) bytes.remove_prefix(1);
    }
    std::optional<Deadline> deadline;  // for lp to take more, from when it took nothing
    while (!bytes.empty()) {
        const ssize_t n = ::write(job.input, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            deadline.reset();
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Once told to end, the job keeps what lp has taken.
            if (ending_signal() != 0) return error::device_timeout;
            if (!deadline) deadline = deadline_in(job.answer_limit_ms);
            if (milliseconds_left(*deadline) == 0) {
                job.stuck = true;
                return error::device_timeout;
            }
            wait_beside_signals(job.input, POLLOUT, milliseconds_left(*deadline));
            throw_if_ending();
        } else if (n < 0 && errno != EINTR) {
            return error::device_fault;  // lp closed its input early (EPIPE)
        }
    }
    return error::none;
}

ErrorCode finish_spooler_job(SpoolerJob& job) {
    if (job.input < 0) return error::none;
    ::close(job.input);
    SpoolerJob closed = job;
    job = SpoolerJob{};
    if (closed.stuck) {
        end_command(closed.lp);
        return error::device_timeout;
    }
    const bool ending_before = ending_signal() != 0;
    bool ended = wait_for_command(closed.lp, deadline_in(ending_before ? submit_grace_ms : closed.answer_limit_ms));
    if (!ended && !ending_before && ending_signal() != 0) {
        ended = wait_for_command(closed.lp, deadline_in(submit_grace_ms));
    }
    if (!ended) end_command(closed.lp);
    if (!ending_before) throw_if_ending();
    if (!ended) return error::device_timeout;
    return exited_well(closed.lp) ? error::none : error::device_fault;
}

}  // namespace zolt::platform
