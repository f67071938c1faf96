#pragma once
// Prompted input: the prompt mark, one edited line, and "Redo from start"
// until the line holds exactly one item of the wanted kind.

#include <cstdint>

#include "console/text.hpp"

namespace zolt::console {

struct Runtime;

std::int16_t input_integer(Runtime& rt);
Text input_text(Runtime& rt);

}  // namespace zolt::console
