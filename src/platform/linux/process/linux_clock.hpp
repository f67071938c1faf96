#pragma once
// The system date on Linux, in local time.

#include "platform/host.hpp"

namespace zolt::platform {

struct LinuxClock final : Clock {
    CivilDate today() override;
};

}  // namespace zolt::platform
