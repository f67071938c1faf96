#pragma once
// Where the calendar goes: the display, a printer port or a file.

#include "calendar/calendar_run.hpp"

namespace zolt::console {
struct Console;
}

namespace zolt::calendar {

// True when channel 1 is open and run.destination set; false for a restart
// at the year prompt (nothing written).
bool choose_destination(console::Console& console, CalendarRun& run);

}  // namespace zolt::calendar
