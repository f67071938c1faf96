#pragma once
// Test code run in a forked copy of the test process, so that the limits
// and user changes it makes stay there.

#include <functional>
#include <string>

namespace zolt::testing {

// Runs `body` in a forked copy of this process and returns the text it
// returned.
std::string in_child(const std::function<std::string()>& body);

// Gives up root for the user nobody; false when that is not possible. A
// user without root privileges stays who it is. For a forked copy only.
bool drop_root();

}  // namespace zolt::testing
