#include "console/prompted_input.hpp"

#include <stdexcept>

#include "console/runtime.hpp"

namespace zolt::console {

std::int16_t input_integer(Runtime&) { throw std::logic_error("not built yet"); }
Text input_text(Runtime&) { throw std::logic_error("not built yet"); }

}  // namespace zolt::console
