#pragma once
// The code of the run-time error an operation raised, or error::none; or a
// text operation's result, else the message it raised.

#include <functional>
#include <string>

#include "console/errors.hpp"

namespace zolt::testing {

inline ErrorCode raised_code(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const console::RunError& raised) {
        return raised.code;
    }
    return error::none;
}

// The text the operation gives, or "raised " and the message of its error.
inline std::string text_or_raised(const std::function<std::string()>& operation) {
    try {
        return operation();
    } catch (const console::RunError& raised) {
        return "raised " + std::string(console::message_text(raised.code));
    }
}

}  // namespace zolt::testing
