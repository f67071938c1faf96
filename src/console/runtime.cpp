#include "console/runtime.hpp"

#include <stdexcept>

namespace zolt::console {

Runtime start_console(platform::Host&) { throw std::logic_error("not built yet"); }

}  // namespace zolt::console
