#include "calendar/year_tables.hpp"

#include <array>
#include <string_view>

#include "console/items.hpp"
#include "console/numbers.hpp"
#include "console/serial_date.hpp"
#include "console/text.hpp"

namespace zolt::calendar {
namespace {

// Month names and lengths, name and length alternating; February's length is
// worked out for the year. "Feburary" is the month name as the pages print it.
constexpr std::array<std::string_view, 3> month_data_lines{
    " January,31,Feburary,0,March,31,April,30",
    " May,31,June,30,July,31,August,31,September,30",
    " October,31,November,30,December,31",
};

}  // namespace

void build_year_tables(platform::Clock& clock, CalendarRun& run, MonthTable& months) {
    run.first_column = console::serial_weekday(console::date_serial(run.year, 1, 1));

    // The tables are built once per run, so the data are read from their
    // first item.
    console::DataReader data{month_data_lines};
    for (std::size_t month = 1; month <= 12; ++month) {
        months.name[month] = data.next_text();
        months.length[month] = data.next_integer();
    }

    const int year = run.year;
    months.length[2] =
        static_cast<std::int16_t>(28 + (year % 4 == 0 ? 1 : 0) + (year % 400 == 0 ? 1 : 0) - (year % 100 == 0 ? 1 : 0));

    // "MM-DD-YYYY"; the year part is not used. Printers and files show no
    // today, so they do not read the date (nor the time zone).
    if (run.destination != Destination::Display) return;
    const console::Text date = console::system_date_text(clock);
    run.today_month = static_cast<int>(console::text_to_number(console::substring(date, 1, 2)));
    run.today_day = static_cast<int>(console::text_to_number(console::substring(date, 4, 2)));
}

}  // namespace zolt::calendar
