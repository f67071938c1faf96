#pragma once
// Serial dates: day 0 is 30 December 1899; valid from 1 January 1753 to
// 31 December 2078.

#include <cstdint>

namespace zolt::console {

using SerialDate = double;

// Raises Illegal function call outside 1753..2078.
SerialDate date_serial(std::int16_t year, std::int16_t month, std::int16_t day);
// 1 = Sunday .. 7 = Saturday; raises Illegal function call outside the range.
std::int32_t serial_weekday(SerialDate serial);

}  // namespace zolt::console
