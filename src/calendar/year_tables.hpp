#pragma once
// The year tables: month names and lengths, January's first column, today.

#include "calendar/calendar_run.hpp"
#include "platform/host.hpp"

namespace zolt::calendar {

// run.year and run.destination are set; the clock is read only for the
// display, the one destination that marks today's cell.
void build_year_tables(platform::Clock& clock, CalendarRun& run, MonthTable& months);

}  // namespace zolt::calendar
