#pragma once
// Prompted input: the prompt mark, one edited line, and "Redo from start"
// until the line holds exactly one item of the wanted kind.

#include <cstdint>
#include <source_location>

#include "console/text.hpp"

namespace zolt::console {

struct Console;

// A failure is reported at the caller (see reported_at).
std::int16_t input_integer(Console& console, std::source_location caller = std::source_location::current());
Text input_text(Console& console, std::source_location caller = std::source_location::current());

}  // namespace zolt::console
