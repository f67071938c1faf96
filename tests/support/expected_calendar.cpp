/*
 * Composes the text of month calendars, taking weekdays and month lengths from std::chrono.
 * page_lines lays out one month as lines for either medium, paper_page joins them into the bytes
 * of a printed page, and year_bytes strings twelve pages together. The functions keep no state
 * between calls.
 */
#include "support/expected_calendar.hpp"

#include <array>
#include <chrono>

namespace zolt::testing {
namespace {

// Entry 0 is a filler, so that months 1 to 12 index directly.
constexpr std::array<const char*, 13> month_names{"",        "January",  "Feburary", "March",  "April",
                                                  "May",     "June",     "July",     "August", "September",
                                                  "October", "November", "December"};

const std::string day_header = "Sunday     Monday   Tuesday   Wednesday Thursday  Friday    Saturday";
// Seven cells of 10 characters and the closing colon make 71.
const std::string rule(71, '-');

std::chrono::year_month_day first_day(int year, int month) {
    return std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} / 1;
}

// The indent for each title length from 8 to 14: (80 - length) / 2 - 5,
// halves to even; -1 for any other length.
int title_indent(std::size_t length) {
    constexpr std::size_t shortest = 8;
    // Length 9 gives 30.5 and length 11 gives 29.5; both round to the even 30.
    constexpr std::array<int, 7> indents{31, 30, 30, 30, 29, 28, 28};  // lengths 8 to 14
    if (length < shortest || length - shortest >= indents.size()) return -1;
    return indents[length - shortest];
}

std::string day_cell(int day, bool marked) {
    std::string cell = " " + std::to_string(day) + "   ";
    if (marked) cell += "(*)";
    // " 15   (*)" fills the 9 characters exactly; a one-digit day is padded.
    cell.resize(9, ' ');
    return ":" + cell;
}

}  // namespace

int first_column(int year, int month) {
    return static_cast<int>(std::chrono::weekday{std::chrono::sys_days{first_day(year, month)}}.c_encoding()) + 1;
}

int days_in_month(int year, int month) {
    auto last = std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} / std::chrono::last;
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

// Adding 6 rounds up to whole weeks: January 2000 starts in column 7, so (6 + 31 + 6) / 7 = 6.
int week_blocks(int year, int month) { return (first_column(year, month) - 1 + days_in_month(year, month) + 6) / 7; }

std::string title_line(int year, int month) {
    std::string title = std::string(month_names.at(static_cast<std::size_t>(month))) + " " + std::to_string(year);
    // A title of unlisted length, such as "May 999", gets -1, which becomes a huge count that
    // std::string refuses by throwing.
    return std::string(static_cast<std::size_t>(title_indent(title.size())), ' ') + title;
}

std::vector<std::string> page_lines(int year, int month, Medium medium, int marked_day) {
    std::vector<std::string> lines{"", title_line(year, month), "", day_header};
    const int first = first_column(year, month);
    const int days = days_in_month(year, month);
    const int empty_lines = medium == Medium::Display ? 1 : 3;
    const std::string empty_cells = [] {
        std::string text;
        for (int k = 0; k < 7; ++k) text += ":         ";
        return text + ":";
    }();
    for (int week = 0; week < week_blocks(year, month); ++week) {
        lines.push_back(rule);
        std::string day_line;
        for (int k = 1; k <= 7; ++k) {
            // With the first in column 7, week 0 runs from -5 to 1; numbers outside the month
            // become blank cells.
            int day = week * 7 + k - first + 1;
            if (day < 1 || day > days)
                day_line += ":         ";
            else
                day_line += day_cell(day, medium == Medium::Display && day == marked_day);
        }
        lines.push_back(day_line + ":");
        for (int i = 0; i < empty_lines; ++i) lines.push_back(empty_cells);
    }
    lines.push_back(rule);
    if (medium == Medium::Display) lines.push_back("More:");
    return lines;
}

std::string paper_page(int year, int month) {
    std::string bytes;
    for (const auto& line : page_lines(year, month, Medium::Paper)) bytes += line + "\r\n";
    return bytes + "\f";
}

std::string year_bytes(int year) {
    // With this leading form feed and one after each page, a year holds 13.
    std::string bytes = "\f";
    for (int month = 1; month <= 12; ++month) bytes += paper_page(year, month);
    return bytes;
}

bool cut_short_year(int year, std::string_view bytes) {
    const std::string whole = year_bytes(year);
    // Only a proper prefix counts: the whole year gives false, no bytes at all gives true.
    return bytes.size() < whole.size() && whole.compare(0, bytes.size(), bytes) == 0;
}

}  // namespace zolt::testing
