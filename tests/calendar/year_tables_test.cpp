// The year tables: month names and lengths, February's length, January's
// first column and today's month and day.

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "calendar/year_tables.hpp"
#include "console/console.hpp"
#include "support/scripted_host.hpp"

namespace zolt::testing {
namespace {

struct Tables {
    calendar::CalendarRun run;
    calendar::MonthTable months;
};

Tables build(ScriptedHost& scripted, int year) {
    console::Console console = console::start_console(scripted.host);
    Tables tables;
    tables.run.year = static_cast<std::int16_t>(year);
    calendar::build_year_tables(console, tables.run, tables.months);
    return tables;
}

TEST(YearTables, NamesAndLengthsComeFromTheDataLinesWithFebruaryWorkedOut) {
    const char* const names[13] = {"",     "January", "Feburary",  "March",   "April",    "May",     "June",
                                   "July", "August",  "September", "October", "November", "December"};
    const int lengths[13] = {0, 31, 0, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const struct {
        int year;
        int february;
    } years[] = {{1899, 28}, {1900, 28}, {1996, 29}, {2000, 29}, {2023, 28}, {2024, 29}, {2031, 28}};
    for (const auto& y : years) {
        ScriptedHost scripted;
        const Tables tables = build(scripted, y.year);
        EXPECT_EQ(tables.months.name[0], "");
        for (int m = 1; m <= 12; ++m) {
            EXPECT_EQ(tables.months.name[m], names[m]) << y.year;
            EXPECT_EQ(tables.months.length[m], m == 2 ? y.february : lengths[m]) << y.year << "-" << m;
        }
    }
}

TEST(YearTables, FirstColumnIsTheWeekdayOfFirstJanuaryInEveryYear) {
    using namespace std::chrono;
    for (int y = 1899; y <= 2031; ++y) {
        ScriptedHost scripted;
        const Tables tables = build(scripted, y);
        const weekday first{sys_days{year{y} / January / 1}};
        ASSERT_EQ(tables.run.first_column, static_cast<float>(first.c_encoding() + 1)) << y;
    }
    ScriptedHost scripted;
    EXPECT_EQ(build(scripted, 1899).run.first_column, 1.0f);  // a Sunday
}

TEST(YearTables, TodayIsTheMonthAndDayOfTheSystemDateWhateverTheYear) {
    const struct {
        platform::CivilDate date;
        int printed_year;
    } cases[] = {{{2024, 12, 5}, 1899}, {{1980, 12, 5}, 2031}, {{2024, 2, 14}, 2024}, {{2030, 1, 31}, 1950}};
    for (const auto& c : cases) {
        ScriptedHost scripted;
        scripted.clock.date = c.date;
        const Tables tables = build(scripted, c.printed_year);
        EXPECT_EQ(tables.run.today_month, static_cast<float>(c.date.month));
        EXPECT_EQ(tables.run.today_day, static_cast<float>(c.date.day));
    }
}

}  // namespace
}  // namespace zolt::testing
