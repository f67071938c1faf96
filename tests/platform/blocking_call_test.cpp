// A call that blocks in the kernel with nothing beside it to wake it (a
// write to a printer port, a drain of a terminal's output), told to end
// just before it blocks: the ending signal is then already handled, so it
// cannot interrupt the call itself. The call must still end, and only while
// it is marked as such a call. Each case runs in a forked copy, whose
// signal actions it changes; a read of a pipe nobody writes stands in for
// the call.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include <poll.h>
#include <unistd.h>

#include "platform/linux/process/signals.hpp"
#include "support/forked_copy.hpp"

namespace zolt::platform {
namespace {

enum class SignalComes { BeforeTheBegin, AfterTheBegin };

std::string name_of(SignalComes when) {
    return when == SignalComes::BeforeTheBegin ? "BeforeTheBegin" : "AfterTheBegin";
}

class BlockingCall : public ::testing::TestWithParam<SignalComes> {};

TEST_P(BlockingCall, ToldToEndJustBeforeItBlocksItIsInterruptedUntilItsEnd) {
    const SignalComes when = GetParam();
    const std::string outcome = testing::in_child([when] {
        if (!handle_process_signals()) return std::string("no wake-up");
        alarm(5);  // a second ending signal: the copy ends at once, with no outcome
        int never_written[2];
        if (pipe(never_written) != 0) return std::string("no pipe");
        if (when == SignalComes::BeforeTheBegin) raise(SIGTERM);
        begin_blocking_call();
        if (when == SignalComes::AfterTheBegin) raise(SIGTERM);  // handled here, before the read
        char byte;
        const bool interrupted = ::read(never_written[0], &byte, 1) < 0 && errno == EINTR;
        end_blocking_call();
        // Once the call is over, nothing more interrupts the program's waits.
        const int waited = ::poll(nullptr, 0, 100);
        alarm(0);
        return std::string(interrupted ? "interrupted" : "not interrupted") + ", then " +
               (waited == 0 ? "a quiet wait" : "a wait interrupted");
    });
    EXPECT_EQ(outcome, "interrupted, then a quiet wait");
}

INSTANTIATE_TEST_SUITE_P(Signals, BlockingCall,
                         ::testing::Values(SignalComes::BeforeTheBegin, SignalComes::AfterTheBegin),
                         [](const ::testing::TestParamInfo<SignalComes>& param_info) {
                             return name_of(param_info.param);
                         });

}  // namespace
}  // namespace zolt::platform
