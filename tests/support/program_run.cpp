/*
 * Runs a program to its end through ChildProcess and packs the outcome into a RunResult, which
 * describe turns into text for failure messages. The results are read after the end has been
 * reported, because the end is set once both outputs have been read to their ends.
 */
#include "support/program_run.hpp"

#include <algorithm>
#include <chrono>
#include <sstream>
#include <stdexcept>

#include "support/child_process.hpp"
#include "support/output_text.hpp"

namespace zolt::testing {

RunResult run_program(const std::filesystem::path& program, const RunOptions& options) {
    // Taken before the child starts, since writing the input uses up the same limit: with 60 s
    // allowed and 10 s spent writing, 50 s remain. An overrun counts as 0.
    const auto deadline = std::chrono::steady_clock::now() + options.time_limit;
    ChildProcess child(program, options);
    child.close_input();
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    std::optional<ChildEnd> end = child.wait_for_end(std::max(left, std::chrono::milliseconds(0)));
    RunResult result;
    if (!end) {
        result.timed_out = true;
        child.kill_all();
        end = child.wait_for_end(std::chrono::seconds(20));
        if (!end) throw std::runtime_error("a killed child's outputs do not end");
    }
    result.output = child.output();
    result.error_output = child.error_output();
    result.status = end->status;
    result.signal = end->signal;
    return result;
}

RunResult run_zolt(const RunOptions& options) { return run_program(ZOLT_EXECUTABLE, options); }

std::string describe(const RunResult& result) {
    std::ostringstream text;
    if (result.status)
        text << "status " << *result.status;
    else
        text << "killed by signal " << result.signal;
    if (result.timed_out) text << " after the time limit";
    text << "\nstandard output: \"" << escaped(result.output) << "\"";
    if (!result.error_output.empty()) text << "\nstandard error:\n" << result.error_output;
    return text.str();
}

}  // namespace zolt::testing
