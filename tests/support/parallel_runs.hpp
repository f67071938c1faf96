#pragma once
// Many runs of the program a few at a time, for tests that run it many times.

#include <cstddef>
#include <functional>

namespace zolt::testing {

// Calls `run(i)` for every i below `count`, a few at a time in threads of
// their own.
void in_parallel(std::size_t count, const std::function<void(std::size_t)>& run);

}  // namespace zolt::testing
