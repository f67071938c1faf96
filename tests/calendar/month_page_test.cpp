// The month pages: the golden pages of 2024 on the display and the same on
// paper, the title indents, the week blocks, the day cells and the column carried on
// from month to month.

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calendar/calendar_fixture.hpp"
#include "calendar/month_page.hpp"
#include "calendar/year_tables.hpp"
#include "console/console.hpp"
#include "console/output_channel.hpp"
#include "console/text.hpp"

namespace zolt::testing {
namespace {

using namespace std::chrono;

// January 2024 on the display: no marker in January.
const std::string january_2024_display = R"(
                             January 2024

Sunday     Monday   Tuesday   Wednesday Thursday  Friday    Saturday
-----------------------------------------------------------------------
:         : 1       : 2       : 3       : 4       : 5       : 6       :
:         :         :         :         :         :         :         :
-----------------------------------------------------------------------
: 7       : 8       : 9       : 10      : 11      : 12      : 13      :
:         :         :         :         :         :         :         :
-----------------------------------------------------------------------
: 14      : 15      : 16      : 17      : 18      : 19      : 20      :
:         :         :         :         :         :         :         :
-----------------------------------------------------------------------
: 21      : 22      : 23      : 24      : 25      : 26      : 27      :
:         :         :         :         :         :         :         :
-----------------------------------------------------------------------
: 28      : 29      : 30      : 31      :         :         :         :
:         :         :         :         :         :         :         :
-----------------------------------------------------------------------
More:)";

// February 2024 on the display with 14 February as today.
const std::string february_2024_display = R"(
                            Feburary 2024

Sunday     Monday   Tuesday   Wednesday Thursday  Friday    Saturday
-----------------------------------------------------------------------
:         :         :         :         : 1       : 2       : 3       :
:         :         :         :         :         :         :         :
-----------------------------------------------------------------------
: 4       : 5       : 6       : 7       : 8       : 9       : 10      :
:         :         :         :         :         :         :         :
-----------------------------------------------------------------------
: 11      : 12      : 13      : 14   (*): 15      : 16      : 17      :
:         :         :         :         :         :         :         :
-----------------------------------------------------------------------
: 18      : 19      : 20      : 21      : 22      : 23      : 24      :
:         :         :         :         :         :         :         :
-----------------------------------------------------------------------
: 25      : 26      : 27      : 28      : 29      :         :         :
:         :         :         :         :         :         :         :
-----------------------------------------------------------------------
More:)";

// A week line is one colon plus seven cells of ten characters, 1 + 7 * 10 = 71, so the rule has
// the same width. Rules are compared and counted by whole-line equality, so the length has to be
// exact.
const std::string rule(71, '-');

// Eight colons with nine blanks between neighbours. on_paper finds the lines to triple by
// comparing with this text, so it must match the golden pages character for character.
const std::string empty_cell_line = ":         :         :         :         :         :         :         :";

// The same page as a file or a printer holds it: three empty cell lines per
// week instead of one, no marker, no pause, every line ended by CR LF.
std::string on_paper(const std::string& display_page) {
    // The golden text opens with a line break, so the first piece is empty and becomes the blank
    // line above the title. January 2024 has five lines down to the first rule and five weeks of
    // three lines on the display; on paper the weeks grow to five lines, which gives 5 + 25 = 30
    // lines.
    std::string bytes;
    for (std::string line : split(display_page)) {
        // The pause text stands last on a display page, so everything before it has already been
        // copied.
        if (line == "More:") break;
        // Three blanks replace the three characters of the marker, which keeps the cell's width
        // and the colons in their columns.
        if (const std::size_t marker = line.find("(*)"); marker != std::string::npos) line.replace(marker, 3, "   ");
        // The copy count is chosen once per line: three for the empty cell line, one for titles,
        // day lines and rules.
        for (int copy = line == empty_cell_line ? 3 : 1; copy > 0; --copy) bytes += line + "\r\n";
    }
    return bytes;
}

// The pages of a file: the text between its form feeds (the first form feed
// comes before January, one follows each month).
std::vector<std::string> file_pages(const std::string& file) {
    // Twelve months give 1 + 12 = 13 form feeds and therefore 14 pieces. The first and the last
    // piece are empty, because the file begins and ends with a form feed.
    std::vector<std::string> pages = split(file, "\f");
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_EQ(pages.size(), 14u);
    EXPECT_EQ(pages.front(), "");
    EXPECT_EQ(pages.back(), "");
    // Drops the two empty outer pieces, so index 0 is January and a month m is found at m - 1.
    return {pages.begin() + 1, pages.end() - 1};
}

// Compares the whole screen, not just the page: rows below the page's last line must be empty, so
// leftovers from a longer month would show up. A failed ASSERT here leaves this helper only; the
// calling test goes on.
void expect_display_shows(const Rows& rows, const std::string& page) {
    const std::vector<std::string> lines = split(page);
    ASSERT_EQ(rows.size(), 25u);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], i < lines.size() ? lines[i] : "") << "row " << i + 1;
}

// The columns run from 1 for Sunday to 7 for Saturday, while c_encoding counts from 0 for Sunday,
// hence the added one. The expected values come from the standard calendar and not from the code
// under test.
int weekday_column(year_month_day date) { return static_cast<int>(weekday{sys_days{date}}.c_encoding()) + 1; }

// Gathers the lines without their line ends, which lets layouts made with different line ends be
// compared.
std::vector<std::string> page_lines(const calendar::MonthPage& page) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < page.line_count; ++i) lines.emplace_back(page.line(i));
    return lines;
}

// The layout alone, from the page's values: the golden pages line by line.
TEST(MonthPages, LayoutGivesThePagesLinesAndTheNextMonthsFirstColumn) {
    // The values are the month's name, the year, its length, the column of its first day, whether
    // the page is for the display, and the day to mark, with 0 for no mark. January 2024 starts on
    // a Monday, column 2, and its 31 days end in column (2 + 31 - 2) % 7 + 1 = 4, a Wednesday.
    const struct {
        calendar::PageValues values;
        std::string expected;  // the page as text, one line end per line
        int last_column;
    } cases[] = {
        {{"January", 2024, 31, 2, true, 0}, january_2024_display, 4},
        {{"Feburary", 2024, 29, 5, true, 14}, february_2024_display, 5},
        {{"Feburary", 2024, 29, 5, false, 0}, on_paper(february_2024_display), 5},
        {{"January", 2024, 31, 2, false, 0}, on_paper(january_2024_display), 4},
    };
    for (const auto& c : cases) {
        const calendar::MonthPage page = calendar::lay_out_month(c.values);
        std::vector<std::string> expected = split(c.expected, c.values.on_display ? "\n" : "\r\n");
        expected.pop_back();  // "More:" on the display, what follows the last line end on paper
        EXPECT_EQ(page_lines(page), expected) << c.values.month_name << " " << c.values.on_display;
        EXPECT_EQ(page.last_column, c.last_column);
        // Adding one is enough here because none of these months ends in column 7. The step from
        // Saturday back to column 1 is checked with October 2020 below.
        EXPECT_EQ(page.next_first_column, c.last_column + 1);
    }

    // The largest page: six week blocks on paper, the last day on a Saturday.
    const calendar::MonthPage august_2020 = calendar::lay_out_month({"August", 2020, 31, 7, false, 0});
    // Five lines down to the first rule and six weeks of five lines make 35, the most a page can
    // hold. The ASSERT comes before line(30) and line(34) are read, so a shorter page stops the
    // test first.
    ASSERT_EQ(august_2020.line_count, calendar::max_page_lines);
    // Index 30 is 5 + 5 * 5, the day line of the sixth week: after Saturday the 1st, the later
    // weeks begin on the 2nd, 9th, 16th, 23rd and 30th.
    EXPECT_EQ(august_2020.line(30), ": 30      : 31      :         :         :         :         :         :");
    EXPECT_EQ(august_2020.line(34), rule);
    EXPECT_EQ(august_2020.last_column, 2);
    EXPECT_EQ(august_2020.next_first_column, 3);
    // October 2020 starts in column 5 and ends in (5 + 31 - 2) % 7 + 1 = 7, so the next month must
    // begin in column 1 and not 8.
    EXPECT_EQ(calendar::lay_out_month({"October", 2020, 31, 5, false, 0}).next_first_column, 1);
}

// The page as one text for one write: each line with the channel's line end.
TEST(MonthPages, LayoutEndsEveryLineWithTheLineEndItIsGiven) {
    // Here the line end is part of the laid-out text, so lines() can be compared with the paper
    // page as one string.
    const calendar::MonthPage paper = calendar::lay_out_month({"Feburary", 2024, 29, 5, false, 0}, "\r\n");
    EXPECT_EQ(paper.lines(), on_paper(february_2024_display));

    // The display page is laid out with a lone carriage return as its line end, so the golden text
    // needs its newlines exchanged before the comparison.
    const calendar::MonthPage screen = calendar::lay_out_month({"Feburary", 2024, 29, 5, true, 14}, "\r");
    // Cuts after the last newline, which removes the pause text but keeps the line end of the
    // closing rule.
    std::string expected = february_2024_display.substr(0, february_2024_display.rfind('\n') + 1);
    std::replace(expected.begin(), expected.end(), '\n', '\r');
    EXPECT_EQ(screen.lines(), expected);
    // The line end must not leak into the single lines: line(i) gives the same text whichever line
    // end was passed.
    EXPECT_EQ(page_lines(screen), page_lines(calendar::lay_out_month({"Feburary", 2024, 29, 5, true, 14})));

    // The largest page: six week blocks and the longest title, every line
    // with the longest line end.
    const calendar::MonthPage page = calendar::lay_out_month({"September", 2031, 31, 7, false, 0}, "\r\n");
    // September never has 31 days. The values are chosen to join the longest month name with six
    // week blocks, and the layout uses the length and the column it is given.
    ASSERT_EQ(page.line_count, calendar::max_page_lines);
    std::string joined;
    for (const std::string& line : page_lines(page)) joined += line + "\r\n";
    EXPECT_EQ(page.lines(), joined);
    // The title has 14 characters, so the indent is (80 - 14) / 2 - 5 = 28.
    EXPECT_EQ(page.line(1), std::string(28, ' ') + "September 2031");
}

// The keys are typed ahead in the order the program asks for them: the year, the destination, then
// one key for each of the twelve pauses. The screens are kept as they stood at the pauses, so a
// page can be checked after the next one has replaced it.
TEST(MonthPages, DisplayShowsEachPageAtItsPauseThenEndsOnAnEmptyScreen) {
    CameraHost camera;  // today is 14 February 2024
    ScriptedKeyboard& keyboard = camera.scripted.keyboard;
    keyboard.type("2024\r");
    keyboard.type("d\r");
    for (int month = 1; month <= 12; ++month) keyboard.type(" ");

    EXPECT_EQ(run_program(camera.host), 0);

    ASSERT_EQ(camera.pages.size(), 12u);
    expect_display_shows(camera.pages[0], january_2024_display);
    expect_display_shows(camera.pages[1], february_2024_display);
    // Today lies in February, index 1, so the other eleven pages must be free of the marker.
    for (std::size_t month = 0; month < 12; ++month) {
        if (month == 1) continue;
        for (const std::string& row : camera.pages[month])
            EXPECT_EQ(row.find("(*)"), std::string::npos) << "month " << month + 1;
    }

    // After the last pause the December page is gone and the cursor is back in the top left
    // corner.
    for (const std::string& row : trimmed_rows(camera.scripted.display)) EXPECT_EQ(row, "");
    EXPECT_EQ(camera.scripted.display.cursor.row, 1);
    EXPECT_EQ(camera.scripted.display.cursor.column, 1);
}

// The input lines end in CR LF here, and the answers must still be understood. The name typed in
// lower case is then looked up under its full upper-case path.
TEST(MonthPages, FileHoldsThePagesWithCrLfAndAFormFeedAroundEach) {
    ScriptedHost scripted;  // today is 14 February 2024: no marker in a file
    scripted.streams.input_console = false;
    scripted.streams.output_console = false;
    scripted.streams.input = "2024\r\nf\r\ncal.txt\r\n";

    EXPECT_EQ(run_program(scripted.host), 0);

    ASSERT_EQ(scripted.files.entries.size(), 1u);
    const std::string file = scripted.files.bytes_of("C:\\WORK\\CAL.TXT");
    // One form feed stands between two months and serves as the end of one page and the start of
    // the next. Only the first two pages are compared byte for byte; the others are counted.
    const std::string first_two = "\f" + on_paper(january_2024_display) + "\f" + on_paper(february_2024_display) + "\f";
    EXPECT_EQ(file.substr(0, first_two.size()), first_two);
    EXPECT_EQ(file.find("(*)"), std::string::npos);
    EXPECT_EQ(file_pages(file).size(), 12u);
}

// The halves show the rounding: "November 2024" has 13 characters, 33.5 - 5 = 28.5, which goes to
// 28, while "August 2024" has 11, 34.5 - 5 = 29.5, which goes to 30.
TEST(MonthPages, TitleIndentFollowsTheTitleLengthInEveryYear) {
    // Leading blanks per month: (80 - length) / 2 - 5 rounded halves to even.
    const std::size_t indent[12] = {29, 28, 30, 30, 31, 30, 30, 30, 28, 29, 28, 28};
    const char* const name[12] = {"January", "Feburary", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
    // Both ends of the accepted range and the turns of two centuries. All have four digits, so one
    // table of indents serves them all.
    for (const std::int16_t year : {std::int16_t{1899}, std::int16_t{1900}, std::int16_t{1999}, std::int16_t{2000},
                                    std::int16_t{2024}, std::int16_t{2031}}) {
        ScriptedHost scripted;
        const std::vector<std::string> pages = file_pages(year_in_file(scripted, year));
        ASSERT_EQ(pages.size(), 12u);
        for (std::size_t month = 0; month < 12; ++month) {
            // The blank line after the form feed is piece 0 and the title piece 1; the size is
            // asserted before either is read.
            const std::vector<std::string> lines = split(pages[month], "\r\n");
            ASSERT_GT(lines.size(), 2u);
            EXPECT_EQ(lines[0], "");
            EXPECT_EQ(lines[1], std::string(indent[month], ' ') + name[month] + " " + std::to_string(year))
                << name[month] << " " << year;
        }
    }
}

// The month counts from 1, so the page is found at month - 1. The blocks are the blank cells
// before the first day plus the month's days, divided by seven and rounded up: March 2024 has (5 +
// 31) / 7, which gives 6.
struct WeekBlockCase {
    std::int16_t year;
    std::size_t month;
    int blocks;
};

TEST(MonthPages, AMonthHasAsManyWeekBlocksAsItsLastDayNeeds) {
    const WeekBlockCase cases[] = {
        {2015, 2, 4},  // 28 days from a Sunday
        {2026, 2, 4},  // 28 days from a Sunday
        {2021, 2, 5},  // 28 days from a Monday
        {2024, 2, 5},  // 29 days from a Thursday
        {2024, 3, 6},  // 31 days from a Friday
        {2020, 8, 6},  // 31 days from a Saturday
        {2020, 5, 6},  // 31 days from a Friday
        {2022, 4, 5},  // 30 days from a Friday
    };
    for (const WeekBlockCase& c : cases) {
        ScriptedHost scripted;
        const std::vector<std::string> pages = file_pages(year_in_file(scripted, c.year));
        ASSERT_EQ(pages.size(), 12u);
        const std::vector<std::string> lines = split(pages[c.month - 1], "\r\n");
        int rules = 0;
        for (const std::string& line : lines) rules += line == rule ? 1 : 0;
        // One rule stands above the first week and one below each week, so there is one more rule
        // than there are blocks.
        EXPECT_EQ(rules, c.blocks + 1) << c.year << "-" << c.month;
        // Title block, five lines per week, the closing rule, then the form feed.
        EXPECT_EQ(lines.size(), static_cast<std::size_t>(4 + 5 * c.blocks + 1 + 1)) << c.year << "-" << c.month;
        // The page's last line also ends in CR LF, so splitting leaves an empty piece at the end.
        // It is the final 1 in the sum above.
        EXPECT_EQ(lines.back(), "");
    }
}

// A week takes three rows on the display. Four title rows, 6 * 3 week rows and the closing rule
// fill 23 rows, the pause text goes on row 24 and row 25 stays empty. The blank first row still
// being in place shows that the page has not scrolled.
TEST(MonthPages, SixWeekMonthFillsTheDisplayWindowWithMoreOnRow24) {
    CameraHost camera;
    const std::vector<Rows> pages = year_on_display(camera, 2024);
    ASSERT_EQ(pages.size(), 12u);
    const Rows& march = pages[2];  // 31 days from a Friday
    EXPECT_EQ(march[0], "");
    EXPECT_EQ(march[1], std::string(30, ' ') + "March 2024");
    EXPECT_EQ(march[22], rule);
    EXPECT_EQ(march[23], "More:");
    EXPECT_EQ(march[24], "");
    // The sixth week's day line has index 5 + 5 * 3 = 20. Only the 31st falls in it, a Sunday.
    EXPECT_EQ(march[20], ": 31      :         :         :         :         :         :         :");
    EXPECT_EQ(march[21], ":         :         :         :         :         :         :         :");
    EXPECT_EQ(camera.scripted.display.cursor.row, 1);
}

// The year is the one printed and today is the clock's date; the two are independent, and some
// cases make them differ on purpose.
struct CellCase {
    std::int16_t year;
    platform::CivilDate today;
    std::size_t month;
    std::string row;  // the week's day line on the display
};

// The marker follows the day number after three blanks. A one-digit day therefore has one blank
// left before the colon and a two-digit day none, and the cell stays ten characters wide with its
// colon. With 5 April as today, the 5th of March must stay unmarked.
TEST(MonthPages, DayCellsAreTenCharactersAndTodayIsMarkedInAnyYear) {
    const CellCase cases[] = {
        {2024, {2024, 3, 5}, 3, ": 3       : 4       : 5   (*) : 6       : 7       : 8       : 9       :"},
        {2024, {2024, 3, 15}, 3, ": 10      : 11      : 12      : 13      : 14      : 15   (*): 16      :"},
        {2024, {2024, 4, 5}, 3, ": 3       : 4       : 5       : 6       : 7       : 8       : 9       :"},
        // Only month and day count: today's cell is marked in every year printed.
        {1950, {2024, 2, 14}, 2, ": 12      : 13      : 14   (*): 15      : 16      : 17      : 18      :"},
        {2031, {1999, 12, 31}, 12, ": 28      : 29      : 30      : 31   (*):         :         :         :"},
    };
    for (const CellCase& c : cases) {
        CameraHost camera;
        camera.scripted.clock.date = c.today;
        const std::vector<Rows> pages = year_on_display(camera, c.year);
        ASSERT_EQ(pages.size(), 12u);
        const Rows& page = pages[c.month - 1];
        // The expected week must appear exactly once, and markers are counted over the whole page,
        // so a second marker in another week would fail as well.
        int found = 0;
        int marks = 0;
        for (const std::string& row : page) {
            found += row == c.row ? 1 : 0;
            marks += row.find("(*)") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(found, 1) << c.year << "-" << c.month << ": " << c.row;
        EXPECT_EQ(marks, c.row.find("(*)") != std::string::npos ? 1 : 0);
    }
}

// The months are rendered in order on one shared run, because each takes its first column from
// what the month before left there. Only January's column comes from the year tables, so a mistake
// would carry on through the year.
TEST(MonthPages, EachMonthStartsInTheColumnAfterThePreviousMonthsLastDay) {
    for (int y = 1899; y <= 2031; ++y) {
        ScriptedHost scripted;
        console::Console console = console::start_console(scripted.host);
        // The output is opened before anything is rendered, since render_month writes the page to
        // the console's output.
        console::open_output(console, "year.txt");
        calendar::CalendarRun run;
        run.year = static_cast<std::int16_t>(y);
        run.destination = calendar::Destination::File;
        calendar::MonthTable table;
        calendar::build_year_tables(scripted.clock, run, table);
        for (unsigned m = 1; m <= 12; ++m) {
            calendar::render_month(console, run, table, static_cast<int>(m));
            // This local name hides the chrono constant of the same name, which is why the
            // constant is written with its full qualification below.
            const year_month last = year{y} / month{m};
            // For December the added month leads into January of the next year, so the column left
            // after the twelfth page is checked too.
            const year_month next = last + months{1};
            ASSERT_EQ(run.last_column, weekday_column(last / std::chrono::last)) << y << "-" << m;
            ASSERT_EQ(run.first_column, weekday_column(next / 1)) << y << "-" << m;
        }
        console::close_all_channels(console);
    }
}

TEST(MonthPages, AMonthEndingOnSaturdayHandsColumnOneOn) {
    ScriptedHost scripted;
    console::Console console = console::start_console(scripted.host);
    console::open_output(console, "year.txt");
    calendar::CalendarRun run;
    run.year = 2015;
    run.destination = calendar::Destination::File;
    calendar::MonthTable months;
    calendar::build_year_tables(scripted.clock, run, months);
    // January is not rendered here, so February's column is set by hand. This has to follow
    // build_year_tables, which stores January's column in the same field.
    run.first_column = 1;  // 1 February 2015 is a Sunday; the 28th a Saturday
    calendar::render_month(console, run, months, 2);
    // The last column is (1 + 28 - 2) % 7 + 1 = 7, and the next month wraps to column 1.
    EXPECT_EQ(run.last_column, 7);
    EXPECT_EQ(run.first_column, 1);
    console::close_all_channels(console);
}

}  // namespace
}  // namespace zolt::testing
