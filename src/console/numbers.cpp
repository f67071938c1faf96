#include "console/numbers.hpp"

#include <stdexcept>

namespace zolt::console {

double text_to_number(std::string_view) { throw std::logic_error("not built yet"); }
std::int16_t nearest_integer(long double) { throw std::logic_error("not built yet"); }

}  // namespace zolt::console
