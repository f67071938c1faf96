#include "platform/linux/linux_host.hpp"

#include <stdexcept>

namespace zolt::platform {

struct LinuxHost::Parts {};

LinuxHost::LinuxHost(PrinterDevices) { throw std::logic_error("not built yet"); }
LinuxHost::~LinuxHost() = default;
Host& LinuxHost::host() { throw std::logic_error("not built yet"); }

}  // namespace zolt::platform
