// The real program printing through a private CUPS scheduler when the
// machine has no printer port devices: the job's exact bytes as the queue's
// printer receives them, lp's command line, every refusal at the port
// answer, and the ends of a job the spooler drops or the program is told
// to end in.

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "support/child_process.hpp"
#include "support/expected_calendar.hpp"
#include "support/files.hpp"
#include "support/output_text.hpp"
#include "support/private_spooler.hpp"
#include "support/program_run.hpp"
#include "support/pty_session.hpp"
#include "support/transcript.hpp"

namespace zolt::testing {
namespace {

using namespace transcript;

std::string printer_transcript(const std::string& port) {
    return year_prompt + line("2024") + destination_prompt + line("p") + printer_prompt + line(port);
}

// The year as a spooler job: the calendar less its first form feed.
std::string year_job() { return year_bytes(2024).substr(1); }

class SpoolerPrinting : public ::testing::Test {
  protected:
    void SetUp() override {
        if (auto why = PrivateSpooler::unavailable()) GTEST_SKIP() << *why;
        for (const char* device :
             {"/dev/lp0", "/dev/usb/lp0", "/dev/lp1", "/dev/usb/lp1", "/dev/lp2", "/dev/usb/lp2"}) {
            if (std::filesystem::exists(device)) GTEST_SKIP() << device << " exists: the program prints there";
        }
        try {
            spooler = std::make_unique<PrivateSpooler>();
        } catch (const std::exception& failure) {
            GTEST_SKIP() << "no private CUPS scheduler could be started here: " << failure.what();
        }
    }

    RunOptions options(int port, const std::map<std::string, std::optional<std::string>>& more = {}) const {
        RunOptions run;
        run.input = StandardInput::of("2024\rp\r" + std::to_string(port) + "\r");
        run.working_directory = spooler->directory();
        run.environment = spooler->environment();
        for (const auto& [name, value] : more) run.environment[name] = value;
        return run;
    }

    RunResult print(int port, const std::map<std::string, std::optional<std::string>>& more = {}) const {
        RunResult result = run_zolt(options(port, more));
        result.output = mask_addresses(result.output);
        return result;
    }

    std::unique_ptr<PrivateSpooler> spooler;
};

TEST_F(SpoolerPrinting, Lpt1PrintsTheWholeYearOnTheDefaultQueue) {
    spooler->add_queue("office");
    spooler->set_default("office");
    const RunResult result = print(1);
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(escaped(result.output), escaped(printer_transcript("1")));
    ASSERT_TRUE(spooler->wait_until_jobs_done());
    const std::string printed = spooler->captured("office");
    EXPECT_TRUE(printed == year_job()) << "printed " << printed.size() << " bytes, expected " << year_job().size()
                                       << "; starts \"" << escaped(printed.substr(0, 120)) << "\"";
    EXPECT_EQ(spooler->captured_jobs("office"), std::vector<std::string>{"zolt text/plain"}) << "one plain text job";
}

// What every job asks of lp: plain text, half an inch on every side (so a
// queue that declares the whole sheet printable still has margins), the title.
const std::string lp_options =
    "-o document-format=text/plain -o page-left=36 -o page-top=36 -o page-right=36 -o page-bottom=36 -t zolt";

// Which queue each port prints on, and the command line lp is given.
struct Route {
    const char* name;
    int port;
    std::vector<std::string> queues;
    std::string default_queue;
    std::string printed_on;
    std::string lp_arguments;
};

void PrintTo(const Route& r, std::ostream* os) { *os << r.name; }

class SpoolerRoutes : public SpoolerPrinting, public ::testing::WithParamInterface<Route> {};

TEST_P(SpoolerRoutes, PrintTheYearOnTheirQueue) {
    const Route& r = GetParam();
    for (const std::string& queue : r.queues) spooler->add_queue(queue);
    if (!r.default_queue.empty()) spooler->set_default(r.default_queue);
    const LateLp lp;
    lp.let_go();  // at once: only its arguments are of interest here
    const RunResult result = print(r.port, lp.environment());
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(escaped(result.output), escaped(printer_transcript(std::to_string(r.port))));
    EXPECT_EQ(lp.arguments(), r.lp_arguments);
    ASSERT_TRUE(spooler->wait_until_jobs_done());
    for (const std::string& queue : r.queues) {
        EXPECT_TRUE(spooler->captured(queue) == (queue == r.printed_on ? year_job() : "")) << queue;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ports, SpoolerRoutes,
    ::testing::Values(
        Route{"Lpt1ToTheDefault", 1, {"office"}, "office", "office", lp_options},
        Route{"Lpt1ToItsOwnQueueBeforeTheDefault", 1, {"office", "Lpt1"}, "office", "Lpt1", "-d Lpt1 " + lp_options},
        Route{"Lpt2ToTheQueueNamedLpt2", 2, {"office", "lpt2"}, "office", "lpt2", "-d lpt2 " + lp_options},
        Route{"Lpt3ToItsQueueWithoutADefault", 3, {"LPT3"}, "", "LPT3", "-d LPT3 " + lp_options}),
    [](const ::testing::TestParamInfo<Route>& test) { return test.param.name; });

// The printer of cups-filters' Generic PDF PPD: the job's text becomes PDF
// pages, as on a desktop's PDF queue or a printer that takes PDF.
const std::filesystem::path pdf_printer = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

// One page of a PDF as pdftotext -bbox gives it: the sheet's size and its
// lines of text, each as the box around it (the words' texts are not read:
// the filters' embedded font maps its glyphs to other letters).
struct PdfLine {
    double left, top, right;
};
struct PdfPage {
    double width = 0, height = 0;
    std::vector<PdfLine> lines;
};

std::vector<PdfPage> pdf_pages(const std::filesystem::path& pdf) {
    RunOptions options;
    options.arguments = {"-bbox", pdf.string(), "-"};
    const RunResult result = run_program(system_command("pdftotext"), options);
    if (result.status != 0) throw std::runtime_error("pdftotext failed: " + describe(result));
    static const std::regex page_pattern(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
    static const std::regex word_pattern(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)")re");
    std::vector<PdfPage> pages;
    std::istringstream text(result.output);
    std::smatch match;
    for (std::string row; std::getline(text, row);) {
        if (std::regex_search(row, match, page_pattern)) {
            pages.push_back({std::stod(match[1]), std::stod(match[2]), {}});
        } else if (!pages.empty() && std::regex_search(row, match, word_pattern)) {
            const PdfLine word{std::stod(match[1]), std::stod(match[2]), std::stod(match[3])};
            std::vector<PdfLine>& lines = pages.back().lines;
            if (lines.empty() || std::abs(lines.back().top - word.top) > 1) {
                lines.push_back(word);
            } else {
                lines.back().left = std::min(lines.back().left, word.left);
                lines.back().right = std::max(lines.back().right, word.right);
            }
        }
    }
    return pages;
}

// The lines of each month of the job that show something (a blank line
// leaves no text on the sheet).
std::vector<std::size_t> printed_lines_by_month() {
    std::vector<std::size_t> counts(1, 0);
    const std::string job = year_job();
    for (std::size_t start = 0; start < job.size();) {
        const std::size_t end = std::min(job.find_first_of("\r\f", start), job.size());
        if (job.find_first_not_of(' ', start) < end) ++counts.back();
        if (end < job.size() && job[end] == '\f') counts.push_back(0);
        start = end + (job.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    counts.pop_back();  // after the last form feed
    return counts;
}

struct PaperCase {
    const char* name;
    const char* page_size;  // the PPD's: A4.Fullbleed declares the whole sheet printable
    double width, height;
};

void PrintTo(const PaperCase& c, std::ostream* os) { *os << c.name; }

class PrintedPages : public SpoolerPrinting, public ::testing::WithParamInterface<PaperCase> {};

// On every sheet a month stands at least half an inch (36 points) from the
// top and left edges, whatever margins the printer declares, and no line
// wraps: each month has its own lines, the widest 71 columns at 10 to the inch.
TEST_P(PrintedPages, HaveHalfAnInchAtTheTopAndLeftAndNoWrappedLine) {
    const PaperCase& c = GetParam();
    if (!std::filesystem::exists(pdf_printer)) GTEST_SKIP() << pdf_printer << " is missing (install cups-filters)";
    if (system_command("pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed (install poppler-utils)";
    spooler->add_queue("LPT1", pdf_printer, {"-o", std::string("PageSize=") + c.page_size});
    const RunResult result = print(1);
    ASSERT_EQ(result.status, 0) << describe(result);
    ASSERT_TRUE(spooler->wait_until_jobs_done(std::chrono::seconds(60)));
    const std::vector<PdfPage> pages = pdf_pages(spooler->capture_file("LPT1"));
    const std::vector<std::size_t> lines = printed_lines_by_month();
    ASSERT_EQ(lines.size(), 12u);
    ASSERT_EQ(pages.size(), 12u);
    for (std::size_t month = 0; month < pages.size(); ++month) {
        const PdfPage& page = pages[month];
        SCOPED_TRACE("month " + std::to_string(month + 1));
        EXPECT_NEAR(page.width, c.width, 1);
        EXPECT_NEAR(page.height, c.height, 1);
        EXPECT_EQ(page.lines.size(), lines[month]);
        double left = page.width, top = page.height, widest = 0;
        for (const PdfLine& line : page.lines) {
            left = std::min(left, line.left);
            top = std::min(top, line.top);
            widest = std::max(widest, line.right - line.left);
        }
        EXPECT_GE(left, 36 - 0.1);
        EXPECT_GE(top, 36 - 0.1);
        EXPECT_NEAR(widest, 71 * 7.2, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Paper, PrintedPages,
                         ::testing::Values(PaperCase{"A4", "A4", 595, 842}, PaperCase{"Letter", "Letter", 612, 792},
                                           PaperCase{"A4WholeSheet", "A4.Fullbleed", 595, 842},
                                           PaperCase{"LetterWholeSheet", "Letter.Fullbleed", 612, 792}),
                         [](const ::testing::TestParamInfo<PaperCase>& test) { return test.param.name; });

// Every refusal ends the program at the port answer, before the first
// page's form feed, with nothing queued.
struct Refusal {
    const char* name;
    int port;
    void (*arrange)(PrivateSpooler&);
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class SpoolerRefusals : public SpoolerPrinting, public ::testing::WithParamInterface<Refusal> {};

void default_office(PrivateSpooler& s) {
    s.add_queue("office");
    s.set_default("office");
}

TEST_P(SpoolerRefusals, AreDeviceUnavailableAtThePortAnswer) {
    const Refusal& r = GetParam();
    r.arrange(*spooler);
    const RunResult result = print(r.port);
    EXPECT_EQ(result.status, 255) << describe(result);
    EXPECT_EQ(escaped(result.output),
              escaped(printer_transcript(std::to_string(r.port)) + report("Device unavailable")));
    EXPECT_EQ(result.error_output, "") << "nothing of lp's or lpstat's reaches the screen";
    EXPECT_EQ(spooler->captured("office"), "");
    if (std::string(r.name) != "SchedulerStopped") {
        EXPECT_TRUE(spooler->all_jobs().empty()) << "nothing queued";
    }
}

INSTANTIATE_TEST_SUITE_P(Spooler, SpoolerRefusals,
                         ::testing::Values(Refusal{"Lpt3WithoutAQueue", 3, default_office},
                                           Refusal{"Lpt2NeverTakesTheDefault", 2, default_office},
                                           Refusal{"NoDefaultDestination", 1,
                                                   [](PrivateSpooler& s) { s.add_queue("office"); }},
                                           Refusal{"DefaultRejectingJobs", 1,
                                                   [](PrivateSpooler& s) {
                                                       default_office(s);
                                                       s.reject_jobs("office");
                                                   }},
                                           Refusal{"SchedulerStopped", 1,
                                                   [](PrivateSpooler& s) {
                                                       default_office(s);
                                                       s.stop();
                                                   }}),
                         [](const ::testing::TestParamInfo<Refusal>& test) { return test.param.name; });

TEST_F(SpoolerPrinting, WithoutTheLpCommandThePortIsUnavailable) {
    default_office(*spooler);
    TemporaryDirectory commands;  // lpstat is found, lp is not
    std::filesystem::create_symlink(system_command("lpstat"), commands.path / "lpstat");
    const RunResult result = print(1, {{"PATH", commands.path.string()}});
    EXPECT_EQ(result.status, 255) << describe(result);
    EXPECT_EQ(escaped(result.output), escaped(printer_transcript("1") + report("Device unavailable")));
    EXPECT_TRUE(spooler->all_jobs().empty());
}

TEST_F(SpoolerPrinting, ADisabledPrinterTakesTheJobToPrintLater) {
    default_office(*spooler);
    spooler->disable("office");
    const RunResult result = print(1);
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(escaped(result.output), escaped(printer_transcript("1")));
    EXPECT_EQ(spooler->unfinished_jobs().size(), 1u) << "the job waits in the queue";
    spooler->enable("office");
    ASSERT_TRUE(spooler->wait_until_jobs_done());
    EXPECT_TRUE(spooler->captured("office") == year_job());
}

// The queue is deleted while lp holds the job: the spooler's failure ends
// the program with "Device fault", never status 0.
TEST_F(SpoolerPrinting, AJobTheSpoolerDropsIsADeviceFault) {
    default_office(*spooler);
    const LateLp lp;
    ChildProcess zolt(ZOLT_EXECUTABLE, options(1, lp.environment()));
    zolt.close_input();
    ASSERT_TRUE(lp.wait_until_started());
    spooler->command("lpadmin", {"-x", "office"});
    lp.let_go();
    const std::optional<ChildEnd> end = zolt.wait_for_end();
    ASSERT_TRUE(end) << "the program hangs";
    EXPECT_EQ(end->status, 255) << describe(*end);
    EXPECT_EQ(escaped(mask_addresses(zolt.output())), escaped(printer_transcript("1") + report("Device fault")));
}

// Told to end (SIGTERM to its whole process group) while lp still holds
// the job: the program closes the job, lp is left to submit it, and no job
// stays held in the queue. The year fits in lp's pipe unless lp shrank the
// pipe before the program wrote much, so the signal finds the program
// either waiting for lp to take more (it ends by the signal, the job holding
// the year's start) or waiting for lp to finish (the year is whole).
TEST_F(SpoolerPrinting, ToldToEndWhileLpHoldsTheJobLeavesNoJobHeld) {
    default_office(*spooler);
    const LateLp lp;
    ChildProcess zolt(ZOLT_EXECUTABLE, options(1, lp.environment()));
    zolt.close_input();
    ASSERT_TRUE(lp.wait_until_started());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the program writes what fits
    ASSERT_EQ(kill(-zolt.pid(), SIGTERM), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    lp.let_go();
    const std::optional<ChildEnd> end = zolt.wait_for_end();
    ASSERT_TRUE(end) << "the program hangs";
    EXPECT_TRUE(spooler->wait_until_jobs_done()) << "a job is left in the queue";
    EXPECT_EQ(spooler->all_jobs().size(), 1u);
    const std::string printed = spooler->captured("office");
    std::cout << "spooler: told to end while lp held the job: " << describe(*end) << ", " << printed.size() << " of "
              << year_job().size() << " bytes printed, nothing held" << std::endl;
    if (end->signal == SIGTERM) {
        EXPECT_FALSE(printed.empty());
        EXPECT_TRUE(printed == year_job().substr(0, printed.size())) << "the year's start";
    } else {
        EXPECT_EQ(end->status, 0) << describe(*end);
        EXPECT_TRUE(printed == year_job()) << "printed " << printed.size() << " bytes";
    }
    EXPECT_EQ(escaped(zolt.output()), escaped(printer_transcript("1")));
}

// Spooler commands that give no answer: a stand-in that never ends, or the
// real one with the scheduler stalled (SIGSTOP) before lpstat answers or
// once lp has the job.
enum class Stall { None, BeforeTheAnswer, MidJob };

struct Unanswered {
    const char* name;
    const char* command;  // "lp" or "lpstat"
    const char* how;      // the stand-in's words
    Stall stall;
};

void PrintTo(const Unanswered& u, std::ostream* os) { *os << u.name; }

const Unanswered lpstat_says_nothing{"LpstatSaysNothing", "lpstat", "", Stall::None};
const Unanswered lpstat_closes_its_output{"LpstatClosesItsOutputAndStays", "lpstat", "close-output", Stall::None};
const Unanswered lpstat_deaf{"LpstatIgnoresSigtermWithAHelper", "lpstat", "deaf,helper", Stall::None};
const Unanswered lp_takes_nothing{"LpTakesNothingIgnoringSigtermWithAHelper", "lp", "deaf,helper", Stall::None};
const Unanswered lp_stays{"LpTakesTheJobAndStays", "lp", "read-input", Stall::None};
const Unanswered lp_stays_deaf{"LpTakesTheJobAndStaysIgnoringSigterm", "lp", "read-input,deaf", Stall::None};
const Unanswered stalled_before_the_answer{"SchedulerStalledBeforeLpstatAnswers", "lpstat", "real",
                                           Stall::BeforeTheAnswer};
const Unanswered stalled_mid_job{"SchedulerStalledMidJob", "lp", "", Stall::MidJob};

// The program printing on LPT1 while a command gives no answer, and the
// session of that command.
class SpoolerWithoutAnswer : public SpoolerPrinting {
  protected:
    // Starts the program, which may have arguments, with its input closed.
    std::unique_ptr<ChildProcess> start(const Unanswered& u, const std::filesystem::path& program,
                                        const std::vector<std::string>& arguments) {
        default_office(*spooler);
        stuck_ = std::make_unique<StuckCommand>(u.command, u.how);
        mid_job_ = u.stall == Stall::MidJob;
        if (u.stall == Stall::BeforeTheAnswer) spooler->pause();
        RunOptions run = options(1, mid_job_ ? late_.environment() : stuck_->environment());
        run.arguments = arguments;
        auto zolt = std::make_unique<ChildProcess>(program, run);
        zolt->close_input();
        if (mid_job_) {
            EXPECT_TRUE(late_.wait_until_started());
            spooler->pause();
            late_.let_go();
        }
        return zolt;
    }
    // Waits until the command has done what it was told and waits for good.
    void wait_until_stuck() {
        if (mid_job_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // lp meets the stalled scheduler
        } else {
            EXPECT_TRUE(stuck_->wait_until_stuck());
        }
    }
    // Whatever of the command's session still runs, once it has had time to go.
    std::vector<pid_t> left_running() {
        spooler->resume();
        const pid_t session = mid_job_ ? late_.session() : stuck_->session();
        EXPECT_GT(session, 0) << "the command never ran";
        return running_in_session(session, std::chrono::seconds(5));
    }

  private:
    std::unique_ptr<StuckCommand> stuck_;
    LateLp late_;
    bool mid_job_ = false;
};

class SpoolerTimeouts : public SpoolerWithoutAnswer, public ::testing::WithParamInterface<Unanswered> {};

// With the time limit shortened to a second: "Device timeout" where the
// program waited (the port answer, a write, the close), the command ended.
TEST_P(SpoolerTimeouts, AreADeviceTimeoutWithNothingLeftRunning) {
    const auto zolt = start(GetParam(), ZOLT_PRINTER_EXECUTABLE, {"", "", "", "1000"});
    const std::optional<ChildEnd> end = zolt->wait_for_end();
    ASSERT_TRUE(end) << "the program hangs";
    EXPECT_EQ(end->status, 255) << describe(*end);
    EXPECT_EQ(escaped(mask_addresses(zolt->output())), escaped(printer_transcript("1") + report("Device timeout")));
    EXPECT_EQ(zolt->error_output(), "");
    EXPECT_EQ(left_running(), std::vector<pid_t>{});
}

INSTANTIATE_TEST_SUITE_P(Spooler, SpoolerTimeouts,
                         ::testing::Values(lpstat_says_nothing, lpstat_closes_its_output, lp_takes_nothing, lp_stays,
                                           stalled_before_the_answer, stalled_mid_job),
                         [](const ::testing::TestParamInfo<Unanswered>& test) { return test.param.name; });

struct SignalCase {
    Unanswered command;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.command.name << " " << sigabbrev_np(c.signal); }

class SpoolerSignals : public SpoolerWithoutAnswer, public ::testing::WithParamInterface<SignalCase> {};

// With the real time limit: one signal while the command gives no answer
// ends the program by that signal within a few seconds, with no report,
// and the command ended too.
TEST_P(SpoolerSignals, OneSignalEndsTheProgramWithNothingLeftRunning) {
    const SignalCase& c = GetParam();
    const auto zolt = start(c.command, ZOLT_EXECUTABLE, {});
    wait_until_stuck();
    ASSERT_EQ(kill(zolt->pid(), c.signal), 0);
    const std::optional<ChildEnd> end = zolt->wait_for_end(std::chrono::seconds(15));
    ASSERT_TRUE(end) << "one " << sigabbrev_np(c.signal) << " did not end the program";
    EXPECT_EQ(end->signal, c.signal) << describe(*end);
    EXPECT_EQ(escaped(zolt->output()), escaped(printer_transcript("1")));
    EXPECT_EQ(zolt->error_output(), "");
    EXPECT_EQ(left_running(), std::vector<pid_t>{});
}

INSTANTIATE_TEST_SUITE_P(Spooler, SpoolerSignals,
                         ::testing::Values(SignalCase{lpstat_closes_its_output, SIGHUP},
                                           SignalCase{lpstat_deaf, SIGQUIT}, SignalCase{lp_takes_nothing, SIGTERM},
                                           SignalCase{lp_stays, SIGHUP}, SignalCase{lp_stays_deaf, SIGTERM},
                                           SignalCase{stalled_mid_job, SIGQUIT}),
                         [](const ::testing::TestParamInfo<SignalCase>& test) {
                             return std::string(test.param.command.name) + "Sig" + sigabbrev_np(test.param.signal);
                         });

// At a terminal: the program ends with the terminal's modes as they were,
// by one SIGTERM while lp takes nothing, and after a "Device timeout" report
// and its key.
class SpoolerAtATerminal : public SpoolerPrinting {
  protected:
    // The year to LPT1, typed at the terminal, with the program and
    // environment given.
    std::unique_ptr<PtySession> print_at_terminal(const std::filesystem::path& program,
                                                  const std::vector<std::string>& arguments,
                                                  const StuckCommand& stuck) {
        RunOptions run = options(1, stuck.environment());
        run.arguments = arguments;
        auto session = std::make_unique<PtySession>(program, run);
        EXPECT_TRUE(session->wait_for_text(transcript::year_prompt));
        session->type("2024\r");
        EXPECT_TRUE(session->wait_for_text(transcript::destination_prompt));
        session->type("p\r");
        EXPECT_TRUE(session->wait_for_text(transcript::printer_prompt));
        session->type("1\r");
        return session;
    }

    static void expect_restored(PtySession& session) {
        session.terminal().drain(std::chrono::milliseconds(50));
        EXPECT_TRUE(session.terminal().settings_unchanged()) << "the terminal's modes were not restored";
        for (const std::string_view restore : {"\x1b[r", "\x1b[?7h", "\x1b[?25h"}) {
            EXPECT_NE(session.terminal().received().find(restore), std::string::npos) << escaped(restore);
        }
        EXPECT_EQ(session.error_output(), "");
    }
};

TEST_F(SpoolerAtATerminal, OneSigtermWhileLpTakesNothing) {
    default_office(*spooler);
    const StuckCommand lp("lp", "deaf,helper");
    const auto session = print_at_terminal(ZOLT_EXECUTABLE, {}, lp);
    ASSERT_TRUE(lp.wait_until_stuck());
    ASSERT_EQ(kill(session->pid(), SIGTERM), 0);
    const std::optional<ChildEnd> end = session->wait_for_end(std::chrono::seconds(15));
    ASSERT_TRUE(end) << "one SIGTERM did not end the program";
    EXPECT_EQ(end->signal, SIGTERM) << describe(*end);
    expect_restored(*session);
    EXPECT_EQ(running_in_session(lp.session(), std::chrono::seconds(5)), std::vector<pid_t>{});
}

TEST_F(SpoolerAtATerminal, ADeviceTimeoutWhileLpstatSaysNothing) {
    const StuckCommand lpstat("lpstat", "");
    const auto session = print_at_terminal(ZOLT_PRINTER_EXECUTABLE, {"", "", "", "1000"}, lpstat);
    ASSERT_TRUE(session->wait_for_text("Device timeout in module ZOLT"));
    ASSERT_TRUE(session->wait_for_text("Hit any key to return to system"));
    EXPECT_EQ(running_in_session(lpstat.session(), std::chrono::seconds(5)), std::vector<pid_t>{})
        << "lpstat still runs while the report waits for its key";
    session->type("x");
    const std::optional<ChildEnd> end = session->wait_for_end(std::chrono::seconds(15));
    ASSERT_TRUE(end) << "the program did not end after the key";
    EXPECT_EQ(end->status, 255) << describe(*end);
    expect_restored(*session);
}

}  // namespace
}  // namespace zolt::testing
