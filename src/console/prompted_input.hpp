#pragma once
// Prompted input: the prompt mark, one edited line, and "Redo from start"
// until the line holds exactly one item of the wanted kind.

#include <cstdint>

#include "console/errors.hpp"
#include "console/text.hpp"

namespace zolt::console {

struct Console;

// A failure is reported at the caller (see reported_at); a line broken off
// by Ctrl-C or Ctrl-Break raises the break (raise_break).
std::int16_t input_integer(Console& console, CallSite caller = CallSite::here());
Text input_text(Console& console, CallSite caller = CallSite::here());

}  // namespace zolt::console
