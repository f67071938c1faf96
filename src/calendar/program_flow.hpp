#pragma once
// The program's entry and its one fixed sequence.

#include "platform/host.hpp"

namespace zolt::calendar {

// Never returns: ends the process through the host.
[[noreturn]] void run_calendar(platform::Host& host);

}  // namespace zolt::calendar
