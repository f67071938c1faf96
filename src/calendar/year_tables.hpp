#pragma once
// The year tables: month names and lengths, January's first column, today.

#include "calendar/calendar_run.hpp"

namespace zolt::console {
struct Console;
}

namespace zolt::calendar {

void build_year_tables(console::Console& console, CalendarRun& run, MonthTable& months);

}  // namespace zolt::calendar
