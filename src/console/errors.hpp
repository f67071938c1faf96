#pragma once
// Run-time errors: raising them, the message catalogue and the report line.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error_codes.hpp"

namespace zolt::console {

// A raised run-time error in flight: its code and the call site it came from,
// as the two 16-bit halves of the report's address.
struct RunError {
    ErrorCode code;
    std::uint16_t segment;
    std::uint16_t offset;
};

// The error raise_error(code) throws, for a failure caught as something else
// (running out of memory is "Out of string space").
RunError run_error(int code, const char* file = __builtin_FILE(), int line = __builtin_LINE());

// Never returns: throws RunError. Code 0 or a code above 255 raises 5. The
// call site (file and line, filled in by the compiler) gives the address.
[[noreturn]] void raise_error(int code, const char* file = __builtin_FILE(), int line = __builtin_LINE());

// The message of a code; "Unprintable error" for a code without one.
std::string_view message_text(ErrorCode code);

// The report as written to standard output: CR LF, the message, " in ",
// "module ", "ZOLT    ", " at address ", XXXX:XXXX, CR LF.
std::string error_report_text(const RunError& error);

}  // namespace zolt::console
