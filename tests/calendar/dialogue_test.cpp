// The year prompt and the destination dialogue, through whole runs of the
// program with redirected standard input and output: which prompts come in
// which order, where the calendar goes, and how bad answers end.

#include <new>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calendar/calendar_fixture.hpp"

namespace zolt::testing {
namespace {

const std::string Y = "Year(1899-2031)";
const std::string D = "(d)isplay, (p)rinter, (f)ile";
const std::string L = "Lpt: (1-3)";
const std::string F = "Filename.ext";
const std::string O = "File exists. Overwrite(y/n)";
const std::string R = "Redo from start";

using Prompts = std::vector<std::string>;

// The prompts and messages in the order they were written.
Prompts prompts_in(const std::string& output) {
    Prompts found;
    for (std::size_t at = 0; at < output.size(); ++at)
        for (const std::string& prompt : {Y, D, L, F, O, R})
            if (output.compare(at, prompt.size(), prompt) == 0) found.push_back(prompt);
    return found;
}

// Printer ports that keep what they are sent.
struct RecordingPrinters final : platform::PrinterPorts {
    platform::OpenedPrinter open(int port) override {
        opened.push_back(port);
        return {7, false, error::none};
    }
    ErrorCode write(int, std::string_view sent) override {
        bytes += sent;
        return error::none;
    }
    ErrorCode close(int) override {
        ++closes;
        return error::none;
    }

    std::vector<int> opened;
    std::string bytes;
    int closes = 0;
};

// A scripted host with redirected standard input and output and recording
// printer ports.
struct Redirected {
    explicit Redirected(std::string input) {
        scripted.streams.input_console = false;
        scripted.streams.output_console = false;
        scripted.streams.input = std::move(input);
    }
    int run() { return run_program(host); }
    const std::string& output() const { return scripted.streams.output; }
    std::string title_shown() const { return scripted.display.trimmed_row(2); }

    ScriptedHost scripted;
    RecordingPrinters printers;
    platform::Host host{scripted.display, scripted.keyboard, scripted.streams, scripted.files,
                        printers,         scripted.clock,    scripted.process};
};

std::string january_title(int year) { return std::string(29, ' ') + "January " + std::to_string(year); }

int form_feeds(const std::string& bytes) {
    int count = 0;
    for (char c : bytes) count += c == '\f' ? 1 : 0;
    return count;
}

// With the display chosen and no input left for the first pause, the
// program ends there quietly, January on the display.
TEST(YearPrompt, OnlyYearsFrom1899To2031AreAcceptedAfterRounding) {
    const struct {
        std::string entries;
        Prompts prompts;
        int year;
    } cases[] = {
        {"1899\n", {Y, D}, 1899},
        {"2031\n", {Y, D}, 2031},
        {"1898\n2032\n0\n-5\n\n1899\n", {Y, Y, Y, Y, Y, Y, D}, 1899},
        {"1899.5\n", {Y, D}, 1900},
        {"2031.5\n1898.5\n2000\n", {Y, Y, Y, D}, 2000},
        // A malformed entry is asked again with the prompt mark alone; the
        // range test brings the whole prompt back.
        {"abc\n2032\n1950\n", {Y, R, Y, D}, 1950},
    };
    for (const auto& c : cases) {
        Redirected program(c.entries + "d\n");
        EXPECT_EQ(program.run(), 0) << c.entries;
        EXPECT_EQ(prompts_in(program.output()), c.prompts) << c.entries;
        EXPECT_EQ(program.title_shown(), january_title(c.year)) << c.entries;
    }
}

TEST(DestinationDialogue, DisplayAnswerInAnyCaseWithBlanksOpensTheScreen) {
    for (const std::string answer : {"d", "D", "  d  ", " D"}) {
        Redirected program("2024\n" + answer + "\n");
        EXPECT_EQ(program.run(), 0) << answer;
        EXPECT_EQ(prompts_in(program.output()), (Prompts{Y, D})) << answer;
        EXPECT_EQ(program.title_shown(), january_title(2024)) << answer;
        EXPECT_TRUE(program.printers.opened.empty());
    }
}

TEST(DestinationDialogue, AnyOtherDestinationAnswerAsksForTheYearAgain) {
    for (const std::string answer : {"x", "display", "dd", "", "p1", "e", "d d"}) {
        Redirected program("2024\n" + answer + "\n2023\nd\n");
        EXPECT_EQ(program.run(), 0) << answer;
        EXPECT_EQ(prompts_in(program.output()), (Prompts{Y, D, Y, D})) << answer;
        EXPECT_EQ(program.title_shown(), january_title(2023)) << answer;
    }
}

TEST(DestinationDialogue, FileAnswerForANewFileWritesTheCalendarWithoutAsking) {
    for (const std::string answer : {"f", "F", " f "}) {
        WorkingDirectory directory;
        Redirected program("2024\n" + answer + "\ncal.txt\n");
        EXPECT_EQ(program.run(), 0) << answer;
        // The whole transcript: nothing is written at the normal end.
        EXPECT_EQ(program.output(), Y + "? 2024\r\n" + D + "? " + answer + "\r\n" + F + "? cal.txt\r\n");
        const std::string file = read_file(only_file(directory.path));
        EXPECT_EQ(file.substr(0, 3), "\f\r\n");
        EXPECT_EQ(form_feeds(file), 13);
    }
}

TEST(DestinationDialogue, AnExistingFileIsReplacedOnlyAfterYes) {
    const struct {
        std::vector<std::string> answers;
        Prompts prompts;
    } cases[] = {
        {{"y"}, {Y, D, F, O}},
        {{"Y"}, {Y, D, F, O}},
        {{" y "}, {Y, D, F, O}},
        // Anything but y or n asks the same question again.
        {{"maybe", "", "yes", "x", "Y"}, {Y, D, F, O, O, O, O, O}},
    };
    const std::string old_contents(100000, 'o');  // longer than a calendar
    for (const auto& c : cases) {
        WorkingDirectory directory;
        write_file(directory.path / "cal.txt", old_contents);
        std::string input = "2024\nf\nCal.TXT\n";
        for (const std::string& answer : c.answers) input += answer + "\n";
        Redirected program(input);
        EXPECT_EQ(program.run(), 0) << c.answers.back();
        EXPECT_EQ(prompts_in(program.output()), c.prompts) << c.answers.back();
        const std::string file = read_file(only_file(directory.path));
        EXPECT_EQ(file.find("oooo"), std::string::npos);
        EXPECT_EQ(file.substr(0, 3), "\f\r\n");
        EXPECT_EQ(form_feeds(file), 13);
        EXPECT_LT(file.size(), old_contents.size());
    }
}

TEST(DestinationDialogue, NoToTheOverwriteQuestionAsksForTheYearAgainAndKeepsTheFile) {
    const struct {
        std::string answers;
        Prompts prompts;
    } cases[] = {
        {"n\n", {Y, D, F, O, Y, D}},
        {"N\n", {Y, D, F, O, Y, D}},
        {"no\nn\n", {Y, D, F, O, O, Y, D}},
    };
    for (const auto& c : cases) {
        WorkingDirectory directory;
        write_file(directory.path / "cal.txt", "old calendar");
        Redirected program("2024\nf\ncal.txt\n" + c.answers + "2023\nd\n");
        EXPECT_EQ(program.run(), 0) << c.answers;
        EXPECT_EQ(prompts_in(program.output()), c.prompts) << c.answers;
        EXPECT_EQ(read_file(only_file(directory.path)), "old calendar");
        EXPECT_EQ(program.title_shown(), january_title(2023));
    }
}

TEST(DestinationDialogue, PrinterAnswerNamesThePortAndThePrinterGetsFourLinesPerWeekUnmarked) {
    const struct {
        std::string destination;
        std::string port;
        int opened;
    } cases[] = {{"p", "1", 1}, {"P", "2", 2}, {" p", " 3 ", 3}};
    for (const auto& c : cases) {
        Redirected program("2024\n" + c.destination + "\n" + c.port + "\n");
        EXPECT_EQ(program.run(), 0) << c.port;
        EXPECT_EQ(prompts_in(program.output()), (Prompts{Y, D, L})) << c.port;
        EXPECT_EQ(program.printers.opened, std::vector<int>{c.opened});
        EXPECT_EQ(program.printers.closes, 1);
        const std::string& bytes = program.printers.bytes;
        // Today is 14 February: a printer never shows the marker.
        EXPECT_EQ(bytes.find("(*)"), std::string::npos);
        EXPECT_EQ(form_feeds(bytes), 13);
        EXPECT_EQ(bytes.substr(0, 3), "\f\r\n");
        EXPECT_EQ(bytes.back(), '\f');
        const std::string empty_cells = ":         :         :         :         :         :         :         :\r\n";
        const std::string first_week = ":         : 1       : 2       : 3       : 4       : 5       : 6       :\r\n" +
                                       empty_cells + empty_cells + empty_cells + std::string(71, '-') + "\r\n: 7 ";
        EXPECT_NE(bytes.find(first_week), std::string::npos);
    }
}

TEST(DestinationDialogue, PrinterAnswersOtherThanOneToThreeEndWithBadFileName) {
    for (const std::string port : {"4", "0", "12", "a", ""}) {
        Redirected program("2024\np\n" + port + "\n");
        EXPECT_EQ(program.run(), 255) << port;
        EXPECT_EQ(prompts_in(program.output()), (Prompts{Y, D, L})) << port;
        EXPECT_NE(program.output().find("\r\nBad file name in module ZOLT"), std::string::npos) << program.output();
        EXPECT_EQ(program.output().find("Bad file name or number"), std::string::npos);
        EXPECT_TRUE(program.printers.opened.empty());
        EXPECT_EQ(program.title_shown(), "");
    }
}

// Running out of memory anywhere ends the run like any other failure, with
// the report "Out of string space" and status 255, not with a crash.
TEST(ProgramFlow, RunningOutOfMemoryIsOutOfStringSpace) {
    struct ExhaustedClock final : platform::Clock {
        platform::CivilDate today() override { throw std::bad_alloc(); }
    } clock;
    Redirected program("2024\nd\n");
    platform::Host host{program.scripted.display, program.scripted.keyboard, program.scripted.streams,
                        program.scripted.files,   program.printers,          clock,
                        program.scripted.process};
    EXPECT_EQ(run_program(host), 255);
    EXPECT_NE(program.output().find("\r\nOut of string space in module ZOLT"), std::string::npos) << program.output();
}

// Told to end by a signal while it waits, the program ends by the signal:
// at the year prompt and at a page's pause alike.
TEST(ProgramFlow, ASignalWhileWaitingEndsTheRunByTheSignal) {
    // The keys typed, then the terminal hangs up (SIGHUP) while a key is awaited.
    struct HangingUpKeyboard final : platform::Keyboard {
        std::optional<platform::Key> poll() override { return keys.poll(); }
        platform::Key wait() override {
            if (auto key = keys.poll()) return *key;
            throw platform::Terminated{1};
        }
        void discard_typeahead() override {}
        ScriptedKeyboard keys;
    };
    for (const std::string typed : {"", "2024\rd\r"}) {
        ScriptedHost scripted;
        HangingUpKeyboard keyboard;
        keyboard.keys.type(typed);
        platform::Host host{scripted.display,  keyboard,       scripted.streams, scripted.files,
                            scripted.printers, scripted.clock, scripted.process};
        EXPECT_EQ(run_program(host), 128 + 1) << typed;
        EXPECT_EQ(scripted.display.trimmed_row(typed.empty() ? 1 : 21), typed.empty() ? "Year(1899-2031)?" : "More:");
    }
}

}  // namespace
}  // namespace zolt::testing
