#pragma once
// The program's entry and its one fixed sequence.

#include <cstdint>

#include "platform/host.hpp"

namespace zolt::console {
struct Console;
}

namespace zolt::calendar {

// Never returns: ends the process through the host.
[[noreturn]] void run_calendar(platform::Host& host);

// The year prompt and its range loop; returns an accepted year.
std::int16_t ask_year(console::Console& console);

}  // namespace zolt::calendar
