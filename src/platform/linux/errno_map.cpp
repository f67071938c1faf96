#include "platform/linux/errno_map.hpp"

#include <stdexcept>

namespace zolt::platform {

ErrorCode file_error(int) { throw std::logic_error("not built yet"); }
ErrorCode printer_error(int) { throw std::logic_error("not built yet"); }

}  // namespace zolt::platform
