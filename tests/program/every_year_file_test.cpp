// Every year the program accepts, written to a file by the built program and
// checked page by page against std::chrono's calendar.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "support/expected_calendar.hpp"
#include "support/files.hpp"
#include "support/output_text.hpp"
#include "support/parallel_runs.hpp"
#include "support/program_run.hpp"
#include "support/transcript.hpp"

namespace zolt::testing {
namespace {

using namespace transcript;

// Runs the program once for each year from 1899 to 2031, several runs at a time, and checks the
// file each run leaves. check_year_file cuts the bytes at the form feeds and hands each month's
// page to check_page, which looks at line ends, title, week blocks, 29 February and then each
// line. The checkers collect problems as text instead of failing the test themselves, so parallel
// runs can merge their findings under one mutex, and a second test can feed the same checkers
// damaged calendars and expect complaints.
bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Empty parts are kept, so the result has one part more than there are separators: "\fA\f" split
// at "\f" gives "", "A" and "". Empty text gives one empty part, so front(), back() and pop_back()
// on the result have something to work on. The separator must not be empty, or the search would
// never advance.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// The problems found in one month's page (the bytes between two form feeds).
void check_page(int year, int month, const std::string& page, std::vector<std::string>& problems) {
    const std::string where = std::to_string(year) + "-" + std::to_string(month) + ": ";
    auto problem = [&](const std::string& text) { problems.push_back(where + text); };

    if (page.size() < 2 || page.compare(page.size() - 2, 2, "\r\n") != 0) problem("the page does not end with CR LF");
    std::vector<std::string> lines = split(page, "\r\n");
    lines.pop_back();  // after the last line end
    for (const auto& line : lines) {
        // The split took out each CR LF pair, so a CR or LF still here stands alone. Comparing the
        // lines further would only repeat that fault.
        if (line.find_first_of("\r\n") != std::string::npos) {
            problem("a line end other than CR LF in \"" + escaped(line) + "\"");
            return;
        }
    }

    const std::vector<std::string> expected = page_lines(year, month, Medium::Paper);
    if (lines.size() < 4 || lines[1] != title_line(year, month)) {
        problem("title line \"" + (lines.size() > 1 ? lines[1] : "") + "\", expected \"" + title_line(year, month) +
                "\"");
    }
    // A rule of 71 dashes stands above the first week block and below each one, so six rules mean
    // five blocks.
    int rules = 0;
    for (const auto& line : lines) rules += line == std::string(71, '-');
    if (rules - 1 != week_blocks(year, month))
        problem(std::to_string(rules - 1) + " week blocks, expected " + std::to_string(week_blocks(year, month)));
    if (month == 2) {
        // Checked against the leap year rule above and not against the expected page, so 1900 must
        // lack the 29th and 2000 must have it.
        bool has_29 = page.find(": 29      :") != std::string::npos;
        if (has_29 != is_leap(year)) problem(has_29 ? "29 February in a common year" : "no 29 February in a leap year");
    }
    // Runs to the longer of the two, so a missing or extra line shows up as "(no line)". It stops
    // at the first difference, since one inserted line would shift all those after it.
    for (std::size_t i = 0; i < std::max(lines.size(), expected.size()); ++i) {
        std::string got = i < lines.size() ? lines[i] : "(no line)";
        std::string want = i < expected.size() ? expected[i] : "(no line)";
        if (got != want) {
            problem("line " + std::to_string(i + 1) + " is \"" + escaped(got) + "\", expected \"" + want + "\"");
            return;
        }
    }
}

// The problems found in a whole year's file.
std::vector<std::string> check_year_file(int year, const std::string& bytes) {
    std::vector<std::string> problems;
    std::vector<std::string> pages = split(bytes, "\f");
    // A form feed first, one after each month and nothing after the last.
    if (!bytes.empty() && bytes.front() != '\f')
        problems.push_back(std::to_string(year) + ": does not start with a form feed");
    // Thirteen form feeds give 14 parts, the first and last empty. Returning here also keeps the
    // loop below from indexing pages that do not exist.
    if (pages.size() != 14 || !pages.front().empty() || !pages.back().empty()) {
        problems.push_back(
            std::to_string(year) + ": " + std::to_string(bytes.size()) + " bytes with " +
            std::to_string(pages.size() - 1) + " form feeds, not one first and one after each of 12 pages" +
            (pages.back().empty() ? "" : ", and \"" + escaped(pages.back().substr(0, 40)) + "\" after the last"));
        return problems;
    }
    for (int month = 1; month <= 12; ++month) check_page(year, month, pages[static_cast<std::size_t>(month)], problems);
    // The whole-file comparison is the last net, used only when no check above has named a more
    // exact fault.
    if (problems.empty() && bytes != year_bytes(year)) problems.push_back(std::to_string(year) + ": differs");
    return problems;
}

TEST(EveryYearToAFile, MatchesTheCalendar) {
    std::vector<std::string> failures;
    std::mutex failures_mutex;
    // 133 runs: index 0 is 1899 and index 132 is 2031. Each has its own directory, because all of
    // them write the same file name.
    in_parallel(2031 - 1899 + 1, [&](std::size_t at) {
        const int year = 1899 + static_cast<int>(at);
        TemporaryDirectory directory;
        RunOptions options;
        options.input = StandardInput::of(std::to_string(year) + "\rf\ryear.txt\r");
        options.working_directory = directory.path;
        RunResult result = run_zolt(options);
        std::vector<std::string> problems;
        const std::string transcript =
            year_prompt + line(std::to_string(year)) + destination_prompt + line("f") + file_prompt + line("year.txt");
        if (result.status != 0 || result.output != transcript) {
            problems.push_back(std::to_string(year) + ": " + describe(result));
        } else if (!std::filesystem::exists(directory.path / "YEAR.TXT")) {
            problems.push_back(std::to_string(year) + ": no file YEAR.TXT");
        } else {
            problems = check_year_file(year, read_file(directory.path / "YEAR.TXT"));
        }
        // Taken only after the run and its checks are done, so the slow work stays parallel.
        std::lock_guard lock(failures_mutex);
        failures.insert(failures.end(), problems.begin(), problems.end());
    });

    // Runs finish in no fixed order; sorting groups the problems by year, as each text begins with
    // its four digits.
    std::sort(failures.begin(), failures.end());
    for (std::size_t i = 0; i < failures.size() && i < 20; ++i) ADD_FAILURE() << failures[i];
    EXPECT_TRUE(failures.empty()) << failures.size() << " problems in all";
}

// The checker itself must see faults, or the test above proves nothing.
TEST(EveryYearToAFile, CheckerFindsFaults) {
    const std::string good = year_bytes(2024);
    EXPECT_TRUE(check_year_file(2024, good).empty());
    EXPECT_TRUE(check_year_file(2000, year_bytes(2000)).empty());
    EXPECT_FALSE(check_year_file(2023, good).empty()) << "another year's calendar";
    EXPECT_FALSE(check_year_file(2024, good + "\f").empty()) << "a form feed too many";
    EXPECT_FALSE(check_year_file(2024, good.substr(1)).empty()) << "no form feed first";
    std::string lf_only = good;
    // Removes only the CR of the first pair, leaving its LF.
    lf_only.erase(lf_only.find("\r\n"), 1);
    EXPECT_FALSE(check_year_file(2024, lf_only).empty()) << "a bare LF";
    std::string indent = good;
    indent.insert(indent.find("January"), " ");
    EXPECT_FALSE(check_year_file(2024, indent).empty()) << "a title one blank further right";
}

}  // namespace
}  // namespace zolt::testing
