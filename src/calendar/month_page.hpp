#pragma once
// One month's page: laid out as lines by a pure function, then written to
// channel 1 with the pause on the display.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "calendar/calendar_run.hpp"

namespace zolt::console {
struct Console;
}

namespace zolt::calendar {

// What one page depends on.
struct PageValues {
    std::string_view month_name;
    int year = 0;
    int days = 0;          // 1..31
    int first_column = 1;  // 1 = Sunday .. 7 = Saturday, of day 1
    bool on_display = false;
    int marked_day = 0;  // the day whose cell gets "(*)"; 0 for none
};

// The title block, at most six week blocks of at most four cell lines under
// their rule, and the closing rule.
inline constexpr std::size_t max_page_lines = 4 + 6 * 5 + 1;
inline constexpr std::size_t page_line_width = 71;
inline constexpr std::size_t max_line_end_size = 2;
inline constexpr std::size_t max_page_size = max_page_lines * (page_line_width + max_line_end_size);

// The lines of one page, each with its line end, back to back in one buffer,
// so the page goes to the channel in one write. Only the bytes of its lines
// are set.
struct MonthPage {
    std::array<char, max_page_size> text;
    // Line i and its line end are [line_start[i], line_start[i + 1]).
    std::array<std::uint16_t, max_page_lines + 1> line_start{};
    std::size_t line_count = 0;
    std::size_t line_end_size = 0;
    int last_column = 0;        // column of the last day's cell
    int next_first_column = 0;  // the column after it, 1 after 7

    // Line i without its line end.
    std::string_view line(std::size_t i) const {
        return {text.data() + line_start[i], line_start[i + 1] - line_start[i] - line_end_size};
    }
    // Every line with its line end.
    std::string_view lines() const { return {text.data(), line_start[line_count]}; }
};

// Each line is followed by line_end: the channel's line end, or none.
MonthPage lay_out_month(const PageValues& values, std::string_view line_end = {});

// Writes the page of month 1..12 on channel 1, "More:" and the pause on the
// display, and the form feed; hands the next month's first column on.
void render_month(console::Console& console, CalendarRun& run, const MonthTable& months, int month);

}  // namespace zolt::calendar
