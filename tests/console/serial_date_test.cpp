/*
 * Checks date_serial, which turns a year, month and day into a day count, and serial_weekday,
 * which turns such a count back into a weekday. Serial 0 is Saturday 30 December 1899, and the
 * accepted range runs from -53688, 1 January 1753, to 65380, 31 December 2078. Fixed examples
 * cover the epoch, leap years, short years and the limits, and a sweep compares the whole range
 * with std::chrono. Refused input is observed through raised_code, which yields the error code of
 * the operation it runs.
 */
#include "console/serial_date.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "console/errors.hpp"
#include "support/raised.hpp"

namespace zolt::console {
namespace {

namespace chrono = std::chrono;

using testing::raised_code;

// Weekdays count from Sunday as 1 to Saturday as 7. Friday has no name here and appears below as a
// plain 6.
constexpr int sunday = 1, monday = 2, wednesday = 4, saturday = 7;

// Lets the tests pass plain int values. The casts narrow to 16 bits, so arguments must stay within
// -32768 to 32767 or another date would be tested.
SerialDate serial(int year, int month, int day) {
    return date_serial(static_cast<std::int16_t>(year), static_cast<std::int16_t>(month),
                       static_cast<std::int16_t>(day));
}

TEST(DateSerial, NamedDays) {
    EXPECT_EQ(serial(1899, 1, 1), -363);
    EXPECT_EQ(serial_weekday(-363), sunday);
    EXPECT_EQ(serial(1899, 12, 30), 0);
    EXPECT_EQ(serial_weekday(0), saturday);
    EXPECT_EQ(serial(1899, 12, 31), 1);
    EXPECT_EQ(serial_weekday(1), sunday);
    EXPECT_EQ(serial(1900, 1, 1), 2);
    EXPECT_EQ(serial_weekday(2), monday);
    EXPECT_EQ(serial(2031, 1, 1), 47849);
    EXPECT_EQ(serial_weekday(47849), wednesday);
}

// 1800 and 1900 have no 29 February, but 2000, divisible by 400, has one. 1 January 1900 is serial
// 2, so 28 February is 2 + 58 = 60 and 1 March follows directly as 61.
TEST(DateSerial, CenturyLeapYears) {
    EXPECT_EQ(serial(1900, 2, 28), 60);
    EXPECT_EQ(serial(1900, 3, 1), 61);
    EXPECT_EQ(serial(1800, 3, 1), serial(1800, 2, 28) + 1);
    EXPECT_EQ(serial(2000, 2, 29), serial(2000, 2, 28) + 1);
    EXPECT_EQ(serial(2000, 3, 1), serial(2000, 2, 29) + 1);
    EXPECT_EQ(serial(2000, 1, 1), serial(1999, 12, 31) + 1);
    EXPECT_EQ(serial_weekday(serial(2000, 1, 1)), saturday);
}

TEST(DateSerial, Limits) {
    EXPECT_EQ(serial(1753, 1, 1), -53688);
    EXPECT_EQ(serial_weekday(-53688), monday);
    EXPECT_EQ(serial(2078, 12, 31), 65380);
    EXPECT_EQ(serial_weekday(65380), saturday);
    // Years below 1753 are tested after 1900 is added: 1752 becomes 3652, 179 becomes 2079 and
    // -1754 becomes 146, all outside 1753 to 2078.
    for (int year : {1752, 2079, 179, -1754, 32767, -32768})
        EXPECT_EQ(raised_code([&] { serial(year, 1, 1); }), error::illegal_function_call) << year;
    // Days past the end of 2078 run beyond the last serial.
    EXPECT_EQ(raised_code([] { serial(2078, 12, 32); }), error::illegal_function_call);
    // Day 0 is the day before 1 January 1753, one below the first serial.
    EXPECT_EQ(raised_code([] { serial(1753, 1, 0); }), error::illegal_function_call);
}

TEST(DateSerial, TwoDigitYears) {
    EXPECT_EQ(serial(52, 1, 1), serial(1952, 1, 1));
    EXPECT_EQ(serial(0, 1, 1), serial(1900, 1, 1));
    // 178 + 1900 is 2078, the last year that can be reached this way.
    EXPECT_EQ(serial(178, 12, 31), 65380);
    // Any year below 1753 gets 1900 added, negative ones too.
    EXPECT_EQ(serial(-147, 1, 1), -53688);
}

// The year 2024 is valid, so the month alone causes the refusal. Month 13 does not carry over into
// January of the next year.
TEST(DateSerial, MonthsOutsideTheYearAreRefused) {
    for (int month : {0, 13, -1, 32767})
        EXPECT_EQ(raised_code([&] { serial(2024, month, 1); }), error::illegal_function_call) << month;
}

// Every day of the range against the standard library's proleptic Gregorian
// calendar: the serial counts days from 30 December 1899.
TEST(DateSerial, EveryDayMatchesTheGregorianCalendar) {
    const chrono::sys_days serial_zero = chrono::year{1899} / chrono::December / 30;
    const chrono::sys_days first = chrono::year{1753} / chrono::January / 1;
    const chrono::sys_days last = chrono::year{2078} / chrono::December / 31;
    int days_checked = 0;
    for (chrono::sys_days day = first; day <= last; day += chrono::days{1}) {
        const chrono::year_month_day date{day};
        const int year = static_cast<int>(date.year());
        const int month = static_cast<int>(static_cast<unsigned>(date.month()));
        const int day_of_month = static_cast<int>(static_cast<unsigned>(date.day()));
        const SerialDate got = serial(year, month, day_of_month);
        const auto expected = (day - serial_zero).count();
        ASSERT_EQ(got, static_cast<double>(expected)) << year << '-' << month << '-' << day_of_month;
        // c_encoding gives 0 for Sunday to 6 for Saturday, so adding 1 matches the serial
        // numbering.
        const int gregorian_weekday = static_cast<int>(chrono::weekday{day}.c_encoding()) + 1;
        ASSERT_EQ(serial_weekday(got), gregorian_weekday) << year << '-' << month << '-' << day_of_month;
        ++days_checked;
    }
    // 53688 days before serial 0, 65380 after it, and serial 0 itself. The count proves that the
    // loop covered the whole range.
    EXPECT_EQ(days_checked, 65380 + 53688 + 1);
}

// The fraction is the time of day and does not count backwards for negative serials: -1.9 belongs
// to day -1, a Friday, just as -1 does. Half a second is about 0.0000058 of a day, so 0.99999,
// some 0.86 seconds before midnight, stays on Saturday, while 0.999995, some 0.43 seconds before
// it, moves on to Sunday.
TEST(SerialWeekday, TimeOfDayAndHalfSecond) {
    EXPECT_EQ(serial_weekday(0.5), saturday);
    EXPECT_EQ(serial_weekday(0.99999), saturday);
    // Within half a second of midnight counts as the next day.
    EXPECT_EQ(serial_weekday(0.999995), sunday);
    EXPECT_EQ(serial_weekday(-0.5), saturday);
    EXPECT_EQ(serial_weekday(-0.0), saturday);
    EXPECT_EQ(serial_weekday(-1), 6);
    EXPECT_EQ(serial_weekday(-1.9), 6);
    EXPECT_EQ(serial_weekday(65380.9), saturday);
    EXPECT_EQ(serial_weekday(-53688.9), monday);
}

TEST(SerialWeekday, OutsideTheRange) {
    // 65380.9999999 and -53688.9999999 have whole parts inside the range, but lie within half a
    // second of the next whole number and so round out of it. Infinities and NaN must be refused
    // as well.
    for (double value :
         {-53689.0, 65381.0, 65380.9999999, -53688.9999999, 1e300, -1e300, std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(raised_code([&] { serial_weekday(value); }), error::illegal_function_call) << value;
}

}  // namespace
}  // namespace zolt::console
