#pragma once
// Prompted input: the prompt mark, one edited line, and "Redo from start"
// until the line holds exactly one item of the wanted kind.

#include <cstdint>

#include "console/text.hpp"

namespace zolt::console {

struct Console;

std::int16_t input_integer(Console& console);
Text input_text(Console& console);

}  // namespace zolt::console
