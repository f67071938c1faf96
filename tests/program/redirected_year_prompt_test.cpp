// The year prompt of the built program with standard input and output
// redirected: the exact bytes on standard output and the exit status.

#include <gtest/gtest.h>

#include "support/expected_calendar.hpp"
#include "support/files.hpp"
#include "support/output_text.hpp"
#include "support/program_run.hpp"
#include "support/transcript.hpp"

namespace zolt::testing {
namespace {

using namespace transcript;

const std::string choose_file = destination_prompt + line("f") + file_prompt + line("cal.txt");

RunResult run_in(const std::filesystem::path& directory, StandardInput input) {
    RunOptions options;
    options.input = std::move(input);
    options.working_directory = directory;
    return run_zolt(options);
}

// A year entry that the prompt takes, and the year the calendar then shows.
struct AcceptedEntry {
    std::string typed;  // bytes of standard input up to the line end
    std::string shown;  // the line as standard output shows it
    int year;
};

void PrintTo(const AcceptedEntry& e, std::ostream* os) { *os << "\"" << escaped(e.typed) << "\""; }

class AcceptedYearEntry : public ::testing::TestWithParam<AcceptedEntry> {};

TEST_P(AcceptedYearEntry, IsEchoedAndPrintsThatYear) {
    const AcceptedEntry& entry = GetParam();
    TemporaryDirectory directory;
    RunResult result = run_in(directory.path, StandardInput::of(entry.typed + "\rf\rcal.txt\r"));
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(escaped(result.output), escaped(year_prompt + line(entry.shown) + choose_file));
    ASSERT_EQ(directory_names(directory.path), std::vector<std::string>{"CAL.TXT"});
    EXPECT_TRUE(read_file(directory.path / "CAL.TXT") == year_bytes(entry.year))
        << "CAL.TXT does not hold the calendar of " << entry.year;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, AcceptedYearEntry,
    ::testing::Values(AcceptedEntry{"2024", "2024", 2024}, AcceptedEntry{"1899", "1899", 1899},
                      AcceptedEntry{"2031", "2031", 2031}, AcceptedEntry{"  2024  ", "  2024  ", 2024},
                      AcceptedEntry{"+2024", "+2024", 2024}, AcceptedEntry{"1899.5", "1899.5", 1900},
                      AcceptedEntry{"2030.5", "2030.5", 2030}, AcceptedEntry{"2024.6", "2024.6", 2025},
                      AcceptedEntry{"20 24", "20 24", 2024}, AcceptedEntry{"2.024E3", "2.024E3", 2024},
                      AcceptedEntry{"2024D0", "2024D0", 2024}, AcceptedEntry{"2024e", "2024e", 2024},
                      AcceptedEntry{"&H7E8", "&H7E8", 2024}, AcceptedEntry{"&h7e8", "&h7e8", 2024},
                      AcceptedEntry{"&O3750", "&O3750", 2024}, AcceptedEntry{"&3750", "&3750", 2024},
                      AcceptedEntry{"2024%", "2024%", 2024}, AcceptedEntry{"2024&", "2024&", 2024},
                      AcceptedEntry{"2024!", "2024!", 2024}, AcceptedEntry{"2024#", "2024#", 2024},
                      AcceptedEntry{"2024.5@", "2024.5@", 2024},
                      // Editing bytes of redirected input act as their keys; the line is
                      // shown as edited.
                      AcceptedEntry{"2025\b4", "2024", 2024},          // Backspace
                      AcceptedEntry{"x2024\x0b\b", "2024", 2024},      // Home, then Backspace at the start
                      AcceptedEntry{"20x24\x1d\x1d\b", "2024", 2024},  // Left twice, Backspace
                      AcceptedEntry{"1999\x1b"
                                    "2024",
                                    "2024", 2024},  // Esc clears the line
                      AcceptedEntry{"9999\x15"
                                    "2024",
                                    "2024", 2024},  // Ctrl-U clears the line
                      AcceptedEntry{"2042\x1d\x1d"
                                    "24",
                                    "2024", 2024},  // Left twice, overwrite
                      AcceptedEntry{"224\x1d\x1d\x12"
                                    "0",
                                    "2024", 2024},                        // Ctrl-R: insert mode
                      AcceptedEntry{"202499\x1d\x1d\x05", "2024", 2024},  // Ctrl-E deletes to the end
                      AcceptedEntry{"1024\x0b"
                                    "2",
                                    "2024", 2024},  // Ctrl-K: Home
                      AcceptedEntry{"202\x0b\x0e"
                                    "4",
                                    "2024", 2024},                       // Ctrl-N: End
                      AcceptedEntry{"9 2024\x02\x02 ", "  2024", 2024},  // Ctrl-B: word left, twice
                      AcceptedEntry{"202 x4\x0b\x06 ", "202  4", 2024},  // Ctrl-F: word right
                      AcceptedEntry{"2024\x1c", "2024 ", 2024},          // Ctrl-\: Right at the end types a blank
                      AcceptedEntry{"\t2024", "        2024", 2024},     // Tab: blanks to column 8
                      AcceptedEntry{"20\x07"
                                    "24\x0c",
                                    "2024", 2024},  // Ctrl-G and Ctrl-L only ring
                      AcceptedEntry{std::string(251, ' ') + "2024", std::string(251, ' ') + "2024",
                                    2024}),  // 255 characters
    [](const ::testing::TestParamInfo<AcceptedEntry>& param_info) {
        return "Entry" + std::to_string(param_info.index);
    });

// An entry the prompt rejects, and what standard output shows after the
// echoed line before the next question.
struct RejectedEntry {
    std::string typed;
    std::string then;
};

void PrintTo(const RejectedEntry& e, std::ostream* os) { *os << "\"" << escaped(e.typed) << "\""; }

class RejectedYearEntry : public ::testing::TestWithParam<RejectedEntry> {};

TEST_P(RejectedYearEntry, AsksAgainAsTheRulesSay) {
    const RejectedEntry& entry = GetParam();
    TemporaryDirectory directory;
    RunResult result = run_in(directory.path, StandardInput::of(entry.typed + "\r2024\rf\rcal.txt\r"));
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(escaped(result.output),
              escaped(year_prompt + line(entry.typed) + entry.then + line("2024") + choose_file));
    EXPECT_TRUE(std::filesystem::exists(directory.path / "CAL.TXT"));
}

const std::string overflow = "\r\nOverflow" + redo;
const std::string type_mismatch = "\r\nType mismatch" + redo;

INSTANTIATE_TEST_SUITE_P(Entries, RejectedYearEntry,
                         ::testing::Values(
                             // Not one integer: "Redo from start" and the prompt mark alone.
                             RejectedEntry{"abc", redo}, RejectedEntry{"2024x", redo}, RejectedEntry{"2024,5", redo},
                             // Beyond 16 bits.
                             RejectedEntry{"32768", overflow}, RejectedEntry{"-32769", overflow},
                             RejectedEntry{"65535", overflow}, RejectedEntry{"&H10000", overflow},
                             RejectedEntry{"1E10", overflow},
                             // A type mark that does not fit.
                             RejectedEntry{"2024.5%", type_mismatch}, RejectedEntry{"1E3%", type_mismatch},
                             // Numbers outside 1899..2031: the whole prompt again, no message.
                             RejectedEntry{"1898", year_prompt}, RejectedEntry{"2032", year_prompt},
                             RejectedEntry{"0", year_prompt}, RejectedEntry{"-5", year_prompt},
                             RejectedEntry{"", year_prompt}, RejectedEntry{"   ", year_prompt},
                             RejectedEntry{"1898.5", year_prompt}, RejectedEntry{"2031.5", year_prompt},
                             RejectedEntry{"&HFFFF", year_prompt}, RejectedEntry{"-32768", year_prompt},
                             RejectedEntry{"32767", year_prompt}),
                         [](const ::testing::TestParamInfo<RejectedEntry>& param_info) {
                             return "Entry" + std::to_string(param_info.index);
                         });

TEST(RedirectedYearPrompt, FullPromptReturnsOnlyAfterARangeRejection) {
    TemporaryDirectory directory;
    RunResult result = run_in(directory.path, StandardInput::of("abc\r32768\r1898\r2024\rf\rcal.txt\r"));
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(escaped(result.output), escaped(year_prompt + line("abc") + redo + line("32768") + overflow +
                                              line("1898") + year_prompt + line("2024") + choose_file));
}

// Line feeds end lines in text files here, so LF works as CR does, and CR LF
// is a single line end; any other pair of line ends holds an empty line, an
// empty destination answer that asks for the year again.
struct LineEndCase {
    std::string name;
    std::string input;
    std::string shown;
    int year;  // of the calendar in CAL.TXT
};

void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }

class LineEnds : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(LineEnds, EndTheLineLikeCarriageReturn) {
    const LineEndCase& end = GetParam();
    TemporaryDirectory directory;
    RunResult result = run_in(directory.path, StandardInput::of(end.input));
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(escaped(result.output), escaped(end.shown));
    ASSERT_EQ(directory_names(directory.path), std::vector<std::string>{"CAL.TXT"});
    EXPECT_TRUE(read_file(directory.path / "CAL.TXT") == year_bytes(end.year));
}

const std::string empty_answer_then_2023 =
    year_prompt + line("2024") + destination_prompt + line("") + year_prompt + line("2023") + choose_file;

INSTANTIATE_TEST_SUITE_P(
    Bytes, LineEnds,
    ::testing::Values(LineEndCase{"CR", "2024\rf\rcal.txt\r", year_prompt + line("2024") + choose_file, 2024},
                      LineEndCase{"LF", "2024\nf\ncal.txt\n", year_prompt + line("2024") + choose_file, 2024},
                      LineEndCase{"CRLF", "2024\r\nf\r\ncal.txt\r\n", year_prompt + line("2024") + choose_file, 2024},
                      LineEndCase{"CRThenCR", "2024\r\r2023\rf\rcal.txt\r", empty_answer_then_2023, 2023},
                      LineEndCase{"LFThenLF", "2024\n\n2023\nf\ncal.txt\n", empty_answer_then_2023, 2023},
                      LineEndCase{"LFThenCRLF", "2024\n\r\n2023\rf\rcal.txt\r", empty_answer_then_2023, 2023},
                      LineEndCase{"CRLFThenLF", "2024\r\n\n2023\rf\rcal.txt\r", empty_answer_then_2023, 2023}),
    [](const ::testing::TestParamInfo<LineEndCase>& test) { return test.param.name; });

TEST(RedirectedYearPrompt, LineFeedAfterLineFeedIsAnEmptyLine) {
    // "2024\n\n": the second LF is an empty destination answer, which
    // restarts the dialogue; then the input ends at the year prompt.
    TemporaryDirectory directory;
    RunResult result = run_in(directory.path, StandardInput::of("2024\n\n"));
    EXPECT_EQ(result.status, 255) << describe(result);
    EXPECT_EQ(escaped(mask_addresses(result.output)),
              escaped(year_prompt + line("2024") + destination_prompt + line("") + year_prompt +
                      report("Input past end of file")));
}

// Input that ends before a line is complete: the report, status 255 and no
// key wait (the run would hit its time limit otherwise).
struct EarlyEnd {
    std::string name;
    StandardInput input;
    std::string shown;  // standard output before the report
};

void PrintTo(const EarlyEnd& e, std::ostream* os) { *os << e.name; }

class InputEndingEarly : public ::testing::TestWithParam<EarlyEnd> {};

TEST_P(InputEndingEarly, ReportsInputPastEndOfFile) {
    const EarlyEnd& end = GetParam();
    TemporaryDirectory directory;
    RunOptions options;
    options.input = end.input;
    options.working_directory = directory.path;
    options.time_limit = std::chrono::seconds(30);
    RunResult result = run_zolt(options);
    EXPECT_FALSE(result.timed_out) << "waited for a key";
    EXPECT_EQ(result.status, 255) << describe(result);
    EXPECT_EQ(escaped(mask_addresses(result.output)), escaped(end.shown + report("Input past end of file")));
    EXPECT_TRUE(directory_names(directory.path).empty()) << "nothing is written before the destination is open";
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, InputEndingEarly,
    ::testing::Values(EarlyEnd{"Empty", StandardInput::of(""), year_prompt},
                      EarlyEnd{"Closed", StandardInput::closed(), year_prompt},
                      EarlyEnd{"DevNull", StandardInput::from_file("/dev/null"), year_prompt},
                      // The unfinished line never ended, so it is not echoed.
                      EarlyEnd{"InsideTheYear", StandardInput::of("20"), year_prompt},
                      EarlyEnd{"AfterRedo", StandardInput::of("abc\r"), year_prompt + line("abc") + redo},
                      EarlyEnd{"AtTheDestination", StandardInput::of("2024\r"),
                               year_prompt + line("2024") + destination_prompt},
                      EarlyEnd{"AtThePrinterNumber", StandardInput::of("2024\rp\r"),
                               year_prompt + line("2024") + destination_prompt + line("p") + printer_prompt},
                      EarlyEnd{"AtTheFileName", StandardInput::of("2024\rf\rcal"),
                               year_prompt + line("2024") + destination_prompt + line("f") + file_prompt}),
    [](const ::testing::TestParamInfo<EarlyEnd>& param_info) { return param_info.param.name; });

// Ctrl-C (byte 3) ends the program at once: "*Break*", no line end, status
// 0, and nothing further is read. The unfinished line never ended, so it
// stays on the display and standard output shows "*Break*" right after the
// prompt.
struct BreakCase {
    std::string name;
    std::string input;
    std::string shown;
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class BreakInInput : public ::testing::TestWithParam<BreakCase> {};

TEST_P(BreakInInput, WritesBreakAndEndsWithStatusZero) {
    const BreakCase& entry = GetParam();
    TemporaryDirectory directory;
    RunResult result = run_in(directory.path, StandardInput::of(entry.input));
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(escaped(result.output), escaped(entry.shown + "*Break*"));
    EXPECT_TRUE(directory_names(directory.path).empty());
}

INSTANTIATE_TEST_SUITE_P(Inputs, BreakInInput,
                         ::testing::Values(BreakCase{"AfterTwoDigits",
                                                     "20\x03"
                                                     "24\r",
                                                     year_prompt},
                                           BreakCase{"OnAnEmptyLine", "\x03", year_prompt},
                                           BreakCase{"AfterEditing", "2025\b4\x1d\x1d\x03", year_prompt},
                                           BreakCase{"AfterARedo", "abc\r20\x03", year_prompt + line("abc") + redo},
                                           BreakCase{"AtTheFileName", "2024\rf\rcal.txt\x03\r",
                                                     year_prompt + line("2024") + destination_prompt + line("f") +
                                                         file_prompt}),
                         [](const ::testing::TestParamInfo<BreakCase>& param_info) { return param_info.param.name; });

TEST(RedirectedYearPrompt, ReportAddressIsTheSameInEveryRun) {
    RunOptions options;
    options.input = StandardInput::of("");
    RunResult first = run_zolt(options);
    RunResult second = run_zolt(options);
    EXPECT_EQ(mask_addresses(first.output), year_prompt + report("Input past end of file"));
    EXPECT_EQ(first.output, second.output);
}

}  // namespace
}  // namespace zolt::testing
