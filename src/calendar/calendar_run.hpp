#pragma once
// The state of one run of the calendar, and the month table.

#include <array>
#include <cstdint>

#include "console/text.hpp"

namespace zolt::calendar {

enum class Destination { Display = 1, Printer = 2, File = 3 };

struct CalendarRun {
    std::int16_t year = 0;
    Destination destination = Destination::Display;
    int first_column = 0;  // 1 = Sunday .. 7 = Saturday, of day 1 of the month about to be written
    int today_month = 0;   // today's month and day, read only for the display; 0 otherwise
    int today_day = 0;
    int last_column = 0;  // column of the last day cell written so far
};

// Index 0 exists and is never used.
struct MonthTable {
    std::array<console::Text, 13> name{};
    std::array<std::int16_t, 13> length{};
};

}  // namespace zolt::calendar
