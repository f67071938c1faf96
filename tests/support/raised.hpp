#pragma once
// The code of the run-time error an operation raised, or error::none.

#include <functional>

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

}  // namespace zolt::testing
