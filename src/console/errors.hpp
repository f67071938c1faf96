#pragma once
// Run-time errors: raising them, the message catalogue and the report line.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error_codes.hpp"

namespace zolt::console {

// The place of a call, as a default argument fills it in:
// `void f(CallSite caller = CallSite::here())` gets the place of f's caller.
// (std::source_location does the same, but not with every compiler here.)
struct CallSite {
    const char* file;
    unsigned line;
    static constexpr CallSite here(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
        return {file, line};
    }
};

// A raised run-time error in flight: its code and the call site it is
// reported at, as the two 16-bit halves of the report's address.
struct RunError {
    ErrorCode code;
    std::uint16_t segment;
    std::uint16_t offset;
};

// The error raise_error(code) throws, for a failure caught as something else
// (running out of memory is "Out of string space"). The address is a hash of
// the call site's file name, taken from the source tree's top ("src/..."),
// and line: the same in every run and every build directory.
RunError run_error(int code, CallSite where = CallSite::here());

// Never returns: throws RunError. Code 0 or a code above 255 raises 5. The
// call site gives the address, until an operation the calendar called
// reports it at the calendar's call (reported_at).
[[noreturn]] void raise_error(int code, CallSite where = CallSite::here());

// Runs an operation the calendar calls: an error raised inside it is
// reported at `caller`, the calendar's call of the operation (the place just
// after the call of the operation that failed), whatever raised it within.
// Each such operation takes its caller as a default argument; the outermost
// one, the calendar's, has the last word.
template <typename Operation>
decltype(auto) reported_at(const CallSite& caller, Operation&& operation) {
    try {
        return std::forward<Operation>(operation)();
    } catch (RunError& error) {
        error = run_error(error.code, caller);
        throw;
    }
}

// The message of a code; "Unprintable error" for a code without one.
std::string_view message_text(ErrorCode code);

// The report as written to standard output: CR LF, the message, " in ",
// "module ", "ZOLT    ", " at address ", XXXX:XXXX, CR LF.
std::string error_report_text(const RunError& error);

}  // namespace zolt::console
