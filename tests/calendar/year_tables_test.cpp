// The year tables: month names and lengths, February's length, January's
// first column and today's month and day.

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "calendar/year_tables.hpp"
#include "support/scripted_host.hpp"

namespace zolt::testing {
namespace {

// Both results of build_year_tables, kept together so that a test can build them in one call.
struct Tables {
    calendar::CalendarRun run;
    calendar::MonthTable months;
};

// The year and the destination must be set before the tables are built, as the results depend on
// both. The default destination leaves the clock unread, so a test about today's date has to ask
// for the display.
Tables build(platform::Clock& clock, int year, calendar::Destination destination = calendar::Destination::File) {
    Tables tables;
    tables.run.year = static_cast<std::int16_t>(year);
    tables.run.destination = destination;
    calendar::build_year_tables(clock, tables.run, tables.months);
    return tables;
}

// A clock that counts how often it is read.
struct CountingClock final : platform::Clock {
    // The fixed date explains the month 2 expected for the display below.
    platform::CivilDate today() override {
        ++reads;
        return {2024, 2, 14};
    }
    int reads = 0;
};

// Months are numbered from 1, and entry 0 of the names must stay empty. The years cover the leap
// rule: 1900 is divisible by 100 but not by 400 and has 28 days in February, while 2000 is
// divisible by 400 and has 29.
TEST(YearTables, NamesAndLengthsComeFromTheDataLinesWithFebruaryWorkedOut) {
    const char* const names[13] = {"",     "January", "Feburary",  "March",   "April",    "May",     "June",
                                   "July", "August",  "September", "October", "November", "December"};
    // The zero for February is never compared; the loop takes that length from the year's own
    // case.
    const int lengths[13] = {0, 31, 0, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const struct {
        int year;
        int february;
    } years[] = {{1899, 28}, {1900, 28}, {1996, 29}, {2000, 29}, {2023, 28}, {2024, 29}, {2031, 28}};
    for (const auto& y : years) {
        ScriptedClock clock;
        const Tables tables = build(clock, y.year);
        EXPECT_EQ(tables.months.name[0], "");
        for (std::size_t m = 1; m <= 12; ++m) {
            EXPECT_EQ(tables.months.name[m], names[m]) << y.year;
            EXPECT_EQ(tables.months.length[m], m == 2 ? y.february : lengths[m]) << y.year << "-" << m;
        }
    }
}

// The standard calendar gives the expected weekday, counted from 0 for Sunday and shifted by one
// to match the columns 1 to 7.
TEST(YearTables, FirstColumnIsTheWeekdayOfFirstJanuaryInEveryYear) {
    using namespace std::chrono;
    for (int y = 1899; y <= 2031; ++y) {
        ScriptedClock clock;
        const Tables tables = build(clock, y);
        const weekday first{sys_days{year{y} / January / 1}};
        ASSERT_EQ(tables.run.first_column, static_cast<int>(first.c_encoding() + 1)) << y;
    }
    ScriptedClock clock;
    // A fixed value for the first year of the range, which does not rest on the calculation in the
    // loop.
    EXPECT_EQ(build(clock, 1899).run.first_column, 1);  // a Sunday
}

TEST(YearTables, TodayIsTheMonthAndDayOfTheSystemDateWhateverTheYear) {
    const struct {
        platform::CivilDate date;
        int printed_year;
    } cases[] = {{{2024, 12, 5}, 1899}, {{1980, 12, 5}, 2031}, {{2024, 2, 14}, 2024}, {{2030, 1, 31}, 1950}};
    for (const auto& c : cases) {
        ScriptedClock clock;
        clock.date = c.date;
        // The display is named here because with the default destination the date would not be
        // read and today's fields would not be filled.
        const Tables tables = build(clock, c.printed_year, calendar::Destination::Display);
        EXPECT_EQ(tables.run.today_month, c.date.month);
        EXPECT_EQ(tables.run.today_day, c.date.day);
    }
}

// Only the display marks today's cell, so only the display reads the date.
TEST(YearTables, TheDateIsReadOnceForTheDisplayAndNeverForAPrinterOrAFile) {
    // Where the date is not read, today's month stays 0, which matches no month from 1 to 12.
    const struct {
        calendar::Destination destination;
        int reads;
        int today_month;
    } cases[] = {{calendar::Destination::Display, 1, 2},
                 {calendar::Destination::Printer, 0, 0},
                 {calendar::Destination::File, 0, 0}};
    for (const auto& c : cases) {
        CountingClock clock;
        const Tables tables = build(clock, 2024, c.destination);
        EXPECT_EQ(clock.reads, c.reads) << static_cast<int>(c.destination);
        EXPECT_EQ(tables.run.today_month, c.today_month) << static_cast<int>(c.destination);
    }
}

}  // namespace
}  // namespace zolt::testing
