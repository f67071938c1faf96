#pragma once
// One line read from console input through the line editor, drawn on the
// screen as it is edited.

#include <optional>

#include "console/text.hpp"

namespace zolt::console {

struct Console;

// Edits one line at the cursor and returns it when Enter ends it; nullopt
// when Ctrl-C or Ctrl-Break broke it off (the cursor then right after the
// text typed so far, where "*Break*" is to come).
std::optional<Text> read_line(Console& console);

}  // namespace zolt::console
