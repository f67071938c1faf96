// Printer ports without a device print through the spooler: lpstat's words
// read into a choice of destination, and jobs given to a private CUPS
// scheduler whose queues capture the exact bytes they receive.

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/linux/printing/printers.hpp"
#include "platform/linux/printing/spooler.hpp"
#include "platform/linux/process/signals.hpp"
#include "support/child_process.hpp"
#include "support/files.hpp"
#include "support/forked_copy.hpp"
#include "support/private_spooler.hpp"

namespace zolt::platform {
namespace {

using testing::PrivateSpooler;

// What `lpstat -r -d -a` says, in the C locale, and where each port goes.
struct WordsCase {
    const char* name;
    // The text as lpstat would print it, with its line ends; a line that starts with a tab carries
    // on the entry above it.
    const char* words;
    // What each port should get: available says whether a job can be given at all, and queue holds
    // the destination's name as lpstat spells it, or stays empty for lp's own default.
    SpoolerChoice lpt1, lpt2, lpt3;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside
// WordsCase; failures then show the case's name instead of the object's bytes.
void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.name; }

class SpoolerWords : public ::testing::TestWithParam<WordsCase> {};

// Runs without a scheduler: the words are parsed once, and the same state is then asked about all
// three ports. Ports count from 1 and the array from 0, hence port - 1.
TEST_P(SpoolerWords, ChooseEachPortsDestination) {
    const WordsCase& c = GetParam();
    const SpoolerState state = read_spooler_state(c.words);
    const SpoolerChoice expected[] = {c.lpt1, c.lpt2, c.lpt3};
    for (int port = 1; port <= 3; ++port) {
        const SpoolerChoice choice = choose_destination(state, port);
        EXPECT_EQ(choice.available, expected[port - 1].available) << "LPT" << port;
        EXPECT_EQ(choice.queue, expected[port - 1].queue) << "LPT" << port;
    }
}

// An empty queue has two meanings, told apart by available: here there is nowhere to print, while
// in lp_default the job goes to lp's default destination.
const SpoolerChoice none{false, ""};
const SpoolerChoice lp_default{true, ""};

// The three choices at the end of each case are for LPT1, LPT2 and LPT3 in that order. A default
// alone serves LPT1, so "office" gives lp_default, none, none. A default with an instance is
// judged by its queue, ignoring case: "Office/duplex" is refused because "office" rejects jobs.
// Were the two not matched, that default would count as unlisted and be left to lp. The tab before
// "lpt3 accepting requests since" is what keeps that reason from becoming a queue for LPT3.
INSTANTIATE_TEST_SUITE_P(
    Lpstat, SpoolerWords,
    ::testing::Values(WordsCase{"NotRunning", "scheduler is not running\n", none, none, none},
                      WordsCase{"NothingAtAll", "", none, none, none},
                      WordsCase{"NoDestinations", "scheduler is running\nno system default destination\n", none, none,
                                none},
                      WordsCase{"DefaultOnly",
                                "scheduler is running\nsystem default destination: office\n"
                                "office accepting requests since Wed Dec 23 19:09:15 2026\n",
                                lp_default, none, none},
                      WordsCase{"QueuesNamedAfterThePortsInAnyCase",
                                "scheduler is running\nsystem default destination: office\n"
                                "LPT1 accepting requests since Wed Dec 23 19:09:15 2026\n"
                                "lpt2 accepting requests since Wed Dec 23 19:09:15 2026\n"
                                "Lpt3 accepting requests since Wed Dec 23 19:09:15 2026\n"
                                "office accepting requests since Wed Dec 23 19:09:15 2026\n",
                                SpoolerChoice{true, "LPT1"}, SpoolerChoice{true, "lpt2"}, SpoolerChoice{true, "Lpt3"}},
                      WordsCase{"RejectingQueuesWithTheirReasons",
                                "scheduler is running\nsystem default destination: office\n"
                                "lpt2 not accepting requests since Wed Dec 23 19:09:37 2026 -\n"
                                "\tclosed for repairs\n"
                                "office not accepting requests since Wed Dec 23 19:09:37 2026 -\n"
                                "\tlpt3 accepting requests since\n",  // a reason, not a destination
                                none, none, none},
                      WordsCase{"TheNamedQueueRejectingIsNotReplacedByTheDefault",
                                "scheduler is running\nsystem default destination: office\n"
                                "lpt1 not accepting requests since Wed Dec 23 19:09:37 2026 -\n"
                                "\tReason Unknown\n"
                                "office accepting requests since Wed Dec 23 19:09:15 2026\n",
                                none, none, none},
                      WordsCase{"DefaultInstanceOfAnAcceptingQueue",
                                "scheduler is running\nsystem default destination: office/duplex\n"
                                "office accepting requests since Wed Dec 23 19:09:15 2026\n",
                                lp_default, none, none},
                      WordsCase{"DefaultInstanceOfARejectingQueue",
                                "scheduler is running\nsystem default destination: Office/duplex\n"
                                "office not accepting requests since Wed Dec 23 19:09:15 2026 -\n\tpaper jam\n",
                                none, none, none},
                      WordsCase{"DefaultNotListedIsLeftToLp",  // a printer found on the network
                                "scheduler is running\nsystem default destination: found\n", lp_default, none, none}),
    [](const ::testing::TestParamInfo<WordsCase>& test) { return test.param.name; });

// LinuxPrinterPorts without port devices, printing through a private
// scheduler that lp and lpstat reach through CUPS_SERVER.
class SpoolerJobs : public ::testing::Test {
  protected:
    // A machine without a usable CUPS skips these tests instead of failing them. GTEST_SKIP
    // returns from SetUp and the test's body is not run, so a body may use spooler without
    // checking it for null.
    void SetUp() override {
        if (auto why = PrivateSpooler::unavailable()) GTEST_SKIP() << *why;
        try {
            spooler = std::make_unique<PrivateSpooler>();
        } catch (const std::exception& failure) {
            GTEST_SKIP() << "no private CUPS scheduler could be started here: " << failure.what();
        }
        // Set once the scheduler exists, because the address comes from it. The variable belongs
        // to the whole process, and the lp and lpstat started later inherit it.
        setenv("CUPS_SERVER", spooler->server().c_str(), 1);
    }
    // GoogleTest runs this after a skipped SetUp too; removing a variable that was not set is no
    // error.
    void TearDown() override { unsetenv("CUPS_SERVER"); }

    // Every port gets a device path that is not meant to exist, so a real printer device on the
    // test machine cannot take the job and the spooler is what remains.
    static PrinterDevices spooler_only() {
        PrinterDevices devices;
        for (auto& paths : devices.paths) paths = {"/nonexistent/lp"};
        devices.spooler = true;
        return devices;
    }

    // Opens the port, gives the job its bytes in the blocks given, closes it.
    ErrorCode print(int port, const std::vector<std::string>& blocks) {
        // Each call uses ports of its own, so one print is a complete open, write and close with
        // nothing carried over from an earlier job.
        LinuxPrinterPorts ports(spooler_only());
        const OpenedPrinter printer = ports.open(port);
        if (printer.error != error::none) return printer.error;
        EXPECT_TRUE(printer.spooled);
        // A failed write is recorded as a test failure but does not stop the job: the remaining
        // blocks are still given and the port is still closed. The caller sees the open's error or
        // the close's result, not the write's.
        for (const std::string& block : blocks) EXPECT_EQ(ports.write(printer.handle, block), error::none);
        return ports.close(printer.handle);
    }

    // Destroyed with the fixture, after TearDown, so CUPS_SERVER is removed before the scheduler
    // it names goes away.
    std::unique_ptr<PrivateSpooler> spooler;
};

// The first form feed is a block by itself, so dropping it must work when it arrives in its own
// write. The one between the months and the one at the end have to survive, as do \x1a and \xff,
// which show that the bytes are passed on unchanged. In all 24 bytes are given and 23 are to be
// captured.
const std::vector<std::string> pages = {"\f", "January\r\n", "\f", "February\r\n\x1a\xff\f"};

TEST_F(SpoolerJobs, Lpt1PrintsOnTheDefaultQueueWithoutTheJobsFirstFormFeed) {
    spooler->add_queue("office");
    spooler->set_default("office");
    ASSERT_EQ(print(1, pages), error::none);
    // The close ends lp's part, but the scheduler prints in its own time; reading the capture
    // before the jobs are done could find it empty or incomplete.
    ASSERT_TRUE(spooler->wait_until_jobs_done());
    EXPECT_EQ(spooler->captured("office"), "January\r\n\fFebruary\r\n\x1a\xff\f");
    // A list of one entry also shows that the four writes became a single job.
    EXPECT_EQ(spooler->captured_jobs("office"), std::vector<std::string>{"zolt text/plain"});
}

TEST_F(SpoolerJobs, EachPortPrintsOnTheQueueNamedAfterItRatherThanTheDefault) {
    // The names differ in case on purpose: ports must find their queues however the letters are
    // written. The default exists as well, so a wrong fall-back would have somewhere to go.
    for (const char* queue : {"office", "Lpt1", "lpt2", "LPT3"}) spooler->add_queue(queue);
    spooler->set_default("office");
    for (int port = 1; port <= 3; ++port) {
        // Each job starts with a form feed that is dropped, so "\fport 1" is captured as "port 1".
        ASSERT_EQ(print(port, {"\fport " + std::to_string(port)}), error::none) << port;
    }
    ASSERT_TRUE(spooler->wait_until_jobs_done());
    EXPECT_EQ(spooler->captured("Lpt1"), "port 1");
    EXPECT_EQ(spooler->captured("lpt2"), "port 2");
    EXPECT_EQ(spooler->captured("LPT3"), "port 3");
    // LPT1 is the port that could have used the default; an empty capture here shows that its
    // named queue came first.
    EXPECT_EQ(spooler->captured("office"), "");
}

// Every refusal is known at the open, before a byte, and queues nothing.
struct Refusal {
    const char* name;
    int port;
    // Brings the scheduler into the state that causes the refusal, before the port is opened. A
    // plain function pointer, so the lambdas given for it cannot capture anything.
    void (*arrange)(PrivateSpooler&);
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

// SpoolerJobs already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class SpoolerRefusals : public SpoolerJobs, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SpoolerRefusals, AreUnavailableAtTheOpenWithNothingQueued) {
    const Refusal& r = GetParam();
    r.arrange(*spooler);
    LinuxPrinterPorts ports(spooler_only());
    const OpenedPrinter printer = ports.open(r.port);
    EXPECT_EQ(printer.error, error::device_unavailable);
    // The expectation above does not end the test, so a port that opened against expectation is
    // closed here and its job is not left open.
    if (printer.error == error::none) ports.close(printer.handle);
    // A stopped scheduler cannot be asked for its jobs, so that case leaves this check out. It is
    // recognised by its name, so renaming the case means changing this string too.
    if (std::string(r.name) != "SchedulerStopped") {
        EXPECT_TRUE(spooler->all_jobs().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Spooler, SpoolerRefusals,
                         ::testing::Values(Refusal{"Lpt3WithoutAQueue", 3,
                                                   [](PrivateSpooler& s) {
                                                       // A working default is set up, so the refusal comes
                                                       // from the port number and not from a lack of
                                                       // queues.
                                                       s.add_queue("office");
                                                       s.set_default("office");
                                                   }},
                                           Refusal{"Lpt2NeverTakesTheDefault", 2,
                                                   [](PrivateSpooler& s) {
                                                       s.add_queue("office");
                                                       s.set_default("office");
                                                   }},
                                           Refusal{"NoDefaultDestination", 1,
                                                   [](PrivateSpooler& s) { s.add_queue("office"); }},
                                           Refusal{"DefaultRejectingJobs", 1,
                                                   [](PrivateSpooler& s) {
                                                       s.add_queue("office");
                                                       s.set_default("office");
                                                       s.reject_jobs("office");
                                                   }},
                                           Refusal{"NamedQueueRejectingJobs", 2,
                                                   [](PrivateSpooler& s) {
                                                       s.add_queue("lpt2");
                                                       s.reject_jobs("lpt2");
                                                   }},
                                           Refusal{"SchedulerStopped", 1,
                                                   [](PrivateSpooler& s) {
                                                       s.add_queue("office");
                                                       s.set_default("office");
                                                       // Last, because adding the queue and setting the
                                                       // default need a scheduler that is running.
                                                       s.stop();
                                                   }}),
                         [](const ::testing::TestParamInfo<Refusal>& test) { return test.param.name; });

TEST_F(SpoolerJobs, WithoutTheLpCommandThePortIsUnavailable) {
    spooler->add_queue("office");
    spooler->set_default("office");
    // A PATH where lpstat is found but lp is not.
    testing::TemporaryDirectory commands;
    // With lpstat reachable, its answer would allow LPT1 to print on the default; the refusal must
    // therefore come from lp not being found, and already at the open.
    std::filesystem::create_symlink(testing::system_command("lpstat"), commands.path / "lpstat");
    // Copied into a string because the pointer from getenv may no longer be valid after the setenv
    // below.
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", commands.path.c_str(), 1);
    LinuxPrinterPorts ports(spooler_only());
    const OpenedPrinter printer = ports.open(1);
    // Put back straight after the open, before any check, so whatever runs next finds its commands
    // again.
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(printer.error, error::device_unavailable);
    EXPECT_TRUE(spooler->all_jobs().empty());
}

// Disabled differs from rejecting: a disabled queue still accepts jobs, so the open and the close
// both succeed and the job waits. A rejecting queue, as in SpoolerRefusals, fails at the open.
TEST_F(SpoolerJobs, ADisabledPrinterHoldsTheJobUntilItIsEnabled) {
    spooler->add_queue("office");
    spooler->set_default("office");
    spooler->disable("office");
    ASSERT_EQ(print(1, pages), error::none);
    EXPECT_EQ(spooler->unfinished_jobs().size(), 1u) << "the job waits in the queue";
    EXPECT_EQ(spooler->captured("office"), "");
    spooler->enable("office");
    ASSERT_TRUE(spooler->wait_until_jobs_done());
    EXPECT_EQ(spooler->captured("office"), "January\r\n\fFebruary\r\n\x1a\xff\f");
}

// The queue goes away while lp has the job: the spooler's failure is
// reported at the close at the latest, never as a job done.
TEST_F(SpoolerJobs, AJobTheSpoolerDropsIsADeviceFault) {
    spooler->add_queue("office");
    spooler->set_default("office");
    LinuxPrinterPorts ports(spooler_only());
    const OpenedPrinter printer = ports.open(1);
    ASSERT_EQ(printer.error, error::none);
    // Removed between the open and the first byte: the open has already succeeded for this queue,
    // so the failure can show only in the write or the close.
    spooler->command("lpadmin", {"-x", "office"});
    // 200,000 bytes are more than the 65,536 a Linux pipe holds by default, so the write cannot
    // finish just by filling the pipe.
    const ErrorCode written = ports.write(printer.handle, std::string(200'000, 'x'));
    // Either result is right, since it depends on how soon lp fails. The close has to report the
    // fault in both cases, even when the write already did.
    EXPECT_TRUE(written == error::none || written == error::device_fault) << int(written);
    EXPECT_EQ(ports.close(printer.handle), error::device_fault);
}

// Told to end while lp takes nothing (its pipe holds one page and the job
// is larger): the wait ends with Terminated, and closing the job submits
// what lp was given, so no empty job is left held in the queue.
TEST_F(SpoolerJobs, ToldToEndWhileLpTakesNothingTheJobSentSoFarIsSubmitted) {
    spooler->add_queue("office");
    spooler->set_default("office");
    const testing::LateLp late;
    // Each line carries the offset at which it starts, 1 for the first and 23 for the second, so a
    // missing or displaced piece shows up when the printed text is compared.
    std::string job = "\f";
    while (job.size() < 30'000) job += "a line of the job, " + std::to_string(job.size()) + "\r\n";

    // Runs in a child so that the signal, its handling and the changed environment stay out of the
    // test process. The child tells what happened as a string, and the parent does the checking.
    const std::string outcome = testing::in_child([&] {
        // Every variable listed here must have a value, as it is dereferenced unchecked;
        // EnvironmentFor below also handles an empty optional, by unsetting the name.
        for (const auto& [name, value] : late.environment()) setenv(name.c_str(), value->c_str(), 1);
        // Must come before the timer is set: by default SIGTERM would simply end the child, and no
        // outcome would be reported.
        if (!handle_process_signals()) return std::string("no wake-up");
        LinuxPrinterPorts ports(spooler_only());
        const OpenedPrinter printer = ports.open(1);
        if (printer.error != error::none) return std::string("not opened");
        // The timer starts after lp has, so that the signal falls into the write and not into the
        // open.
        if (!late.wait_until_started()) return std::string("lp did not start");
        // SIGTERM to this process in 200 ms, while the write waits.
        sigevent event{};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = SIGTERM;
        timer_t timer;
        itimerspec in_a_moment{};
        // it_interval stays zero, so the timer fires once, and the flags of 0 below make the time
        // relative to now.
        in_a_moment.it_value.tv_nsec = 200'000'000;
        if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0 || timer_settime(timer, 0, &in_a_moment, nullptr) != 0) {
            return std::string("no timer");
        }
        // Terminated leaves the write but not the job: the handle is still open afterwards, and
        // the close below is what submits the job.
        std::string result;
        try {
            result = "written " + std::to_string(ports.write(printer.handle, job));
        } catch (const Terminated& terminated) {
            result = "terminated by " + std::to_string(terminated.signal_number);
        }
        // Before the close, which waits for lp to end; lp cannot finish while it is being held
        // back.
        late.let_go();
        return result + ", closed " + std::to_string(ports.close(printer.handle));
    });
    EXPECT_EQ(outcome, "terminated by " + std::to_string(SIGTERM) + ", closed 0");
    EXPECT_TRUE(spooler->wait_until_jobs_done()) << "a job is left in the queue";
    EXPECT_EQ(spooler->all_jobs().size(), 1u);
    const std::string printed = spooler->captured("office");
    // The lower bound is one page less the dropped form feed, 4096 - 1 bytes. The upper bound is
    // the whole job less its form feed; staying below it shows that the job really was cut short.
    EXPECT_GE(printed.size(), 4096u - 1) << "what lp's pipe held";
    EXPECT_LT(printed.size(), job.size() - 1);
    // substr(1, n) skips the form feed, so the n printed bytes must be exactly the n bytes that
    // follow it in the job.
    EXPECT_EQ(printed, job.substr(1, printed.size())) << "the job's start, less its form feed";
}

// Variables of this process's environment set for a while, as the program's
// commands inherit them; each one's earlier value back at the end.
class EnvironmentFor {
  public:
    // A name with a value is set, and one with an empty optional is unset. The environment is
    // shared by the whole process, so no other thread should be using it meanwhile.
    explicit EnvironmentFor(const std::map<std::string, std::optional<std::string>>& variables) {
        for (const auto& [name, value] : variables) {
            // Null means the variable was not set, which is kept apart from one set to an empty
            // string. The text is copied before setenv can make the pointer invalid.
            const char* before = std::getenv(name.c_str());
            earlier_[name] = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // Restores what the constructor found. Objects whose variables overlap must end in the reverse
    // order of their creation, as local variables do, or an older value would be overwritten by a
    // newer one.
    ~EnvironmentFor() {
        for (const auto& [name, value] : earlier_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // A copy would restore the same variables a second time, perhaps after they had been changed
    // again.
    EnvironmentFor(const EnvironmentFor&) = delete;
    EnvironmentFor& operator=(const EnvironmentFor&) = delete;

  private:
    // An empty optional marks a variable that was not set before and is to be unset again.
    std::map<std::string, std::optional<std::string>> earlier_;
};

// A spooler command that gives no answer: a stand-in that never ends, or
// the real one with the scheduler stalled (SIGSTOP) before lpstat answers
// or once lp has the job (the scheduler stalled mid-job).
enum class Stall { None, BeforeTheAnswer, MidJob };
// Where the port gives up: lpstat's answer at the open, lp taking the job
// at a write, lp's end at the close.
enum class Stage { Open, Write, Close, WriteOrClose };

struct NoAnswer {
    const char* name;
    const char* command;  // "lp" or "lpstat"
    const char* how;      // the stand-in's words
    Stall stall;
    // The step at which the timeout must be reported. WriteOrClose is for expectations alone: the
    // test itself records Open, Write or Close.
    Stage stage;
};

void PrintTo(const NoAnswer& c, std::ostream* os) { *os << c.name; }

class SpoolerWithoutAnswer : public SpoolerJobs, public ::testing::WithParamInterface<NoAnswer> {};

// The port gives up with "Device timeout" where it waited, and nothing the
// command started is left running, whether it heeds SIGTERM or not.
TEST_P(SpoolerWithoutAnswer, TimesOutWhereItWaitsAndLeavesNothingRunning) {
    const NoAnswer& c = GetParam();
    spooler->add_queue("office");
    spooler->set_default("office");
    // Built in every case, but for a stall mid-job its environment is not used and the one from
    // late is, so that the real lp runs once it is let go.
    const testing::StuckCommand stuck(c.command, c.how);
    const testing::LateLp late;  // in front of the real lp, for a stall mid-job
    const EnvironmentFor commands(c.stall == Stall::MidJob ? late.environment() : stuck.environment());
    PrinterDevices devices = spooler_only();
    // Shortened to half a second so that the cases end quickly; set before the ports are built
    // from devices.
    devices.spooler_answer_limit_ms = 500;
    LinuxPrinterPorts ports(devices);

    // Paused after the queue and default are set up, which need a scheduler that answers, and
    // before the open, whose lpstat then waits in vain.
    if (c.stall == Stall::BeforeTheAnswer) spooler->pause();
    // Stage moves forward with each step reached and code keeps the first error, so together they
    // say where the port gave up. For "LpTakesTheJobAndStays" the write gives none, the close
    // gives device_timeout, and stage ends as Close.
    Stage stage = Stage::Open;
    ErrorCode code = error::none;
    const OpenedPrinter printer = ports.open(1);
    if (printer.error != error::none) {
        code = printer.error;
    } else {
        // Where lp is to take nothing, its pipe is shrunk before the first write.
        if (c.stage == Stage::Write) {
            EXPECT_TRUE(stuck.wait_until_stuck());
        }
        if (c.stall == Stall::MidJob) {
            // The order matters: the open needs lpstat's answer, so the scheduler is paused after
            // it, while lp has started but is still held back. When lp is let go, it meets a
            // scheduler that is already stalled.
            EXPECT_TRUE(late.wait_until_started());
            spooler->pause();
            late.let_go();
        }
        stage = Stage::Write;
        // 2 << 20 is 2,097,152 bytes, far more than a pipe holds by default, so the write can
        // succeed only if lp keeps reading.
        code = ports.write(printer.handle, std::string(2 << 20, 'x'));
        // Closed after a failed write too, so that the command is ended. The close's result counts
        // only when the write succeeded; otherwise the write's error and stage stand.
        const ErrorCode closed = ports.close(printer.handle);
        if (code == error::none) {
            stage = Stage::Close;
            code = closed;
        }
    }
    // Reached on every path and placed before the checks, so a failing assertion cannot leave the
    // scheduler paused for the fixture's cleanup.
    spooler->resume();
    EXPECT_EQ(code, error::device_timeout);
    // How much of the job lp takes before the stalled scheduler holds it up is not fixed, so the
    // timeout may fall in the write or in the close, but not in the open.
    if (c.stage == Stage::WriteOrClose) {
        EXPECT_NE(stage, Stage::Open);
    } else {
        EXPECT_EQ(stage, c.stage);
    }
    // Taken from the object whose environment was used above; the other one's command was not run.
    const pid_t session = c.stall == Stall::MidJob ? late.session() : stuck.session();
    // Without a session there would be nothing to search, and the check below could pass without
    // showing anything.
    ASSERT_GT(session, 0) << "the command never ran";
    // A child process stays in its parent's session unless it starts its own, so searching by
    // session finds a helper as well as the command itself.
    EXPECT_EQ(testing::running_in_session(session, std::chrono::seconds(5)), std::vector<pid_t>{}) << "left running";
}

INSTANTIATE_TEST_SUITE_P(
    Spooler, SpoolerWithoutAnswer,
    ::testing::Values(
        NoAnswer{"LpstatSaysNothing", "lpstat", "", Stall::None, Stage::Open},
        NoAnswer{"LpstatClosesItsOutputAndStays", "lpstat", "close-output", Stall::None, Stage::Open},
        NoAnswer{"LpstatIgnoresSigtermWithAHelper", "lpstat", "deaf,helper", Stall::None, Stage::Open},
        NoAnswer{"LpTakesNothing", "lp", "", Stall::None, Stage::Write},
        NoAnswer{"LpTakesNothingIgnoringSigterm", "lp", "deaf,helper", Stall::None, Stage::Write},
        NoAnswer{"LpTakesTheJobAndStays", "lp", "read-input", Stall::None, Stage::Close},
        NoAnswer{"LpTakesTheJobAndStaysIgnoringSigterm", "lp", "read-input,deaf,helper", Stall::None, Stage::Close},
        NoAnswer{"SchedulerStalledBeforeLpstatAnswers", "lpstat", "real", Stall::BeforeTheAnswer, Stage::Open},
        NoAnswer{"SchedulerStalledMidJob", "lp", "real", Stall::MidJob, Stage::WriteOrClose}),
    [](const ::testing::TestParamInfo<NoAnswer>& test) { return test.param.name; });

// pidfd_open refused (ENOSYS) from now on in this process and what it
// starts, as on a kernel before Linux 5.3; false when a filter cannot be set.
bool refuse_pidfds() {
    // Loads the system call's number and compares it: on a match the jump of 0 goes on to the
    // ENOSYS return, otherwise the jump of 1 skips it and the call is allowed. A filter cannot be
    // taken off again and passes to child processes, so this is to be called in a child made for
    // it.
    sock_filter rules[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(rules)), rules};
    // No-new-privileges comes first because the kernel otherwise refuses a filter from a process
    // without CAP_SYS_ADMIN. The rules may live on the stack, since the kernel copies them during
    // the call.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Without pidfds a command's end is polled for: a job is printed and its
// status read, and a command that gives no answer times out and is ended.
TEST_F(SpoolerJobs, WithoutPidfdsACommandsEndIsPolledFor) {
    spooler->add_queue("office");
    spooler->set_default("office");
    // Created in the parent, so that its session can still be asked for after the child has ended.
    const testing::StuckCommand stuck("lp", "read-input,deaf");
    const std::string outcome = testing::in_child([&] {
        if (!refuse_pidfds()) return std::string("no seccomp filter");
        std::string result = "printed " + std::to_string(print(1, pages));
        for (const auto& [name, value] : stuck.environment()) setenv(name.c_str(), value->c_str(), 1);
        PrinterDevices devices = spooler_only();
        devices.spooler_answer_limit_ms = 500;
        LinuxPrinterPorts ports(devices);
        const OpenedPrinter printer = ports.open(1);
        if (printer.error != error::none) return result + ", not opened";
        // Six bytes fit into the pipe, so the write succeeds, and the wait that runs out is the
        // close's, for an lp that has read its input and stays.
        const ErrorCode written = ports.write(printer.handle, "a year");
        return result + ", written " + std::to_string(written) + ", closed " +
               std::to_string(ports.close(printer.handle));
    });
    // The child cannot skip the test itself, so it reports the missing filter as a word and the
    // parent skips.
    if (outcome == "no seccomp filter") GTEST_SKIP() << "a seccomp filter cannot be set here";
    EXPECT_EQ(outcome, "printed 0, written 0, closed " + std::to_string(error::device_timeout));
    ASSERT_TRUE(spooler->wait_until_jobs_done());
    EXPECT_EQ(spooler->captured("office"), "January\r\n\fFebruary\r\n\x1a\xff\f");
    ASSERT_GT(stuck.session(), 0) << "lp never ran";
    EXPECT_EQ(testing::running_in_session(stuck.session(), std::chrono::seconds(5)), std::vector<pid_t>{});
}

}  // namespace
}  // namespace zolt::platform
