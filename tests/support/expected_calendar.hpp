#pragma once
// The calendar pages as they ought to look, built from std::chrono's own
// calendar (not from the program's date arithmetic), for comparing what the
// program writes to a file, a printer or the display.

#include <string>
#include <string_view>
#include <vector>

namespace zolt::testing {

enum class Medium {
    Display,  // two lines per week, the today marker, "More:"
    Paper,    // printer and file: four lines per week
};

// Weekday column of the month's first day: 1 = Sunday ... 7 = Saturday.
int first_column(int year, int month);
int days_in_month(int year, int month);
// Week blocks needed to reach the month's last day (4, 5 or 6).
int week_blocks(int year, int month);

// The title line: the indent, the month name (February spelled "Feburary")
// and the year.
std::string title_line(int year, int month);

// The page's lines without line ends. On the display, `marked_day` (0 for
// none) carries the today marker and the last line is "More:".
std::vector<std::string> page_lines(int year, int month, Medium medium, int marked_day = 0);

// The bytes a file or a printer receives for one page: each line with CR LF,
// then the form feed.
std::string paper_page(int year, int month);

// The whole year as a file or a printer receives it: a form feed, then the
// twelve pages.
std::string year_bytes(int year);

// Whether `bytes` are the start of the year's bytes and stop short of their
// end, as a run cut off in the middle of the year leaves them.
bool cut_short_year(int year, std::string_view bytes);

}  // namespace zolt::testing
