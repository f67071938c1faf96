#include "console/serial_date.hpp"

#include <stdexcept>

namespace zolt::console {

SerialDate date_serial(std::int16_t, std::int16_t, std::int16_t) { throw std::logic_error("not built yet"); }
std::int32_t serial_weekday(SerialDate) { throw std::logic_error("not built yet"); }

}  // namespace zolt::console
