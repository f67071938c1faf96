#include "console/serial_date.hpp"

#include <array>
#include <cmath>
#include <cstdint>

#include "console/errors.hpp"

namespace zolt::console {

namespace {

// Month lengths of the four-year cycle that starts in 1753; the fourth row is
// the leap year (1800 and 1900 included, put right by the century correction).
constexpr std::array<std::uint8_t, 48> cycle_month_lengths{
    31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31,  //
    31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31,  //
    31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31,  //
    31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31,  //
};

constexpr int first_year = 1753;
constexpr int last_year = 2078;
constexpr std::int32_t first_serial = -53688;  // 1 January 1753
constexpr std::int32_t last_serial = 65380;    // 31 December 2078
constexpr std::int32_t day_count_of_serial_zero = 53689;
constexpr int days_per_cycle = 1461;

// Day counts after the table's 29 February 1800, and after its 29 February 1900.
constexpr std::int32_t after_february_1800 = 17226;
constexpr std::int32_t after_february_1900 = 53750;

// Half a second in days, so a time of day just short of midnight still counts
// as the day it belongs to.
constexpr double half_second = 5.787037037037037e-06;

}  // namespace

SerialDate date_serial(std::int16_t year_given, std::int16_t month, std::int16_t day) {
    int year = year_given;
    if (year < first_year) year += 1900;  // two-digit years: 0..178 are 1900..2078
    if (year < first_year || year > last_year) raise_error(error::illegal_function_call);
    // Only months 1..12 index the table.
    if (month < 1 || month > 12) raise_error(error::illegal_function_call);

    const int cycles = (year - first_year) / 4;
    const int row = (year - first_year) % 4;
    std::int32_t day_count = days_per_cycle * cycles + day;
    const auto months_before = static_cast<std::size_t>(12 * row + month - 1);
    for (std::size_t entry = 0; entry < months_before; ++entry) day_count += cycle_month_lengths[entry];

    if (day_count > after_february_1900)
        day_count -= 2;
    else if (day_count > after_february_1800)
        day_count -= 1;

    const std::int32_t serial = day_count - day_count_of_serial_zero;
    if (serial < first_serial || serial > last_serial) raise_error(error::illegal_function_call);
    return serial;
}

std::int32_t serial_weekday(SerialDate serial) {
    const double whole_days = std::trunc(std::fabs(serial) + half_second);
    const double day_number = serial < 0 ? -whole_days : whole_days;
    // Written so that a NaN fails the test too.
    if (!(day_number >= first_serial && day_number <= last_serial)) raise_error(error::illegal_function_call);
    const std::int32_t day_count = static_cast<std::int32_t>(day_number) + day_count_of_serial_zero;
    return day_count % 7 + 1;
}

}  // namespace zolt::console
