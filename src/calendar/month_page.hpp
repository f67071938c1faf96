#pragma once
// One month's page on channel 1.

#include "calendar/calendar_run.hpp"

namespace zolt::console {
struct Console;
}

namespace zolt::calendar {

// month 1..12; updates run.first_column and run.last_column.
void render_month(console::Console& console, CalendarRun& run, const MonthTable& months, int month);

}  // namespace zolt::calendar
