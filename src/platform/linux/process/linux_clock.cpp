/*
 * Turns the system time into a calendar date in the local time zone.
 */
#include "platform/linux/process/linux_clock.hpp"

#include <ctime>

namespace zolt::platform {

CivilDate LinuxClock::today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace zolt::platform
