#pragma once
// The one table from errno to the program's error codes, for files and for
// printer ports.

#include "platform/error_codes.hpp"

namespace zolt::platform {

ErrorCode file_error(int errno_value);
ErrorCode printer_error(int errno_value);

}  // namespace zolt::platform
