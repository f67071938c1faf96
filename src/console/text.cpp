#include "console/text.hpp"

#include <stdexcept>

namespace zolt::console {

Text integer_to_text(std::int16_t) { throw std::logic_error("not built yet"); }
Text single_to_text(float) { throw std::logic_error("not built yet"); }
Text blank_text(int) { throw std::logic_error("not built yet"); }
Text repeat_character(int, std::string_view) { throw std::logic_error("not built yet"); }
Text character_text(int) { throw std::logic_error("not built yet"); }
std::int16_t text_length(std::string_view) { throw std::logic_error("not built yet"); }
Text concatenate(std::string_view, std::string_view) { throw std::logic_error("not built yet"); }
Text lower_case(std::string_view) { throw std::logic_error("not built yet"); }
bool texts_equal(std::string_view, std::string_view) { throw std::logic_error("not built yet"); }
Text system_date_text(platform::Clock&) { throw std::logic_error("not built yet"); }
Text substring(std::string_view, int, int) { throw std::logic_error("not built yet"); }

}  // namespace zolt::console
