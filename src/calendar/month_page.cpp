#include "calendar/month_page.hpp"

#include <string_view>

#include "console/console.hpp"
#include "console/console_input.hpp"
#include "console/numbers.hpp"
#include "console/output_channel.hpp"
#include "console/text.hpp"

namespace zolt::calendar {
namespace {

constexpr std::string_view day_header = "Sunday     Monday   Tuesday   Wednesday Thursday  Friday    Saturday";
constexpr int rule_width = 71;  // as wide as a cell line: 7 cells and the closing colon
constexpr int cell_width = 9;   // after the cell's colon
constexpr int form_feed = 12;

}  // namespace

// The counters and flags are single-precision values, true being -1, so the
// page comes out exactly as it always has.
void render_month(console::Console& console, CalendarRun& run, const MonthTable& months, int month) {
    using namespace console;
    const bool on_display = run.destination == Destination::Display;

    // Title, centred with the indent rounded halves to even.
    const Text title = concatenate(months.name[month], integer_to_text(run.year));
    write_line(console, "");
    const float indent = static_cast<float>(80 - text_length(title)) / 2 - 5;
    write_line(console, concatenate(blank_text(nearest_integer(indent)), title));
    write_line(console, "");
    write_line(console, day_header);

    // Grid: one block per week until the last day's position is reached.
    const Text rule = repeat_character(rule_width, "-");
    const Text empty_cell = concatenate(":", blank_text(cell_width));
    const float days = months.length[month];
    float n = 0;
    float finished = 0;
    for (float week = 1; week <= 6; week = week + 1) {
        write_line(console, rule);
        const float lines_per_week = on_display ? 2 : 4;
        for (float r = 1; r <= lines_per_week; r = r + 1) {
            for (float k = 1; k <= 7; k = k + 1) {
                float has_day = 0;
                if (r == 1) {
                    n = n + 1;
                    if (run.first_column <= n && n <= run.first_column - 1 + days) has_day = -1;
                }
                if (has_day == 0) {
                    write_text(console, empty_cell);
                } else {
                    const float day = n - run.first_column + 1;
                    Text cell = concatenate(single_to_text(day), "   ");
                    if (on_display && static_cast<float>(month) == run.today_month && day == run.today_day)
                        cell = concatenate(cell, "(*)");
                    cell = concatenate(cell, blank_text(cell_width - text_length(cell)));
                    write_text(console, concatenate(":", cell));
                    run.last_column = k;
                }
                if (n >= run.first_column - 1 + days) finished = -1;
            }
            write_line(console, ":");
        }
        if (finished != 0) break;
    }
    write_line(console, rule);

    if (on_display) {
        write_text(console, "More:");
        pause_for_key(console);
    }
    write_text(console, character_text(form_feed));

    // The next month starts in the column after this month's last day.
    run.first_column = run.last_column + 1;
    if (run.first_column == 8) run.first_column = 1;
}

}  // namespace zolt::calendar
