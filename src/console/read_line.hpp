#pragma once
// One line read from console input through the line editor, drawn on the
// screen as it is edited.

#include "console/text.hpp"

namespace zolt::console {

struct Console;

// Edits one line at the cursor and returns it when Enter ends it. Ctrl-C
// and Ctrl-Break end the program through end_with_break.
Text read_line(Console& console);

}  // namespace zolt::console
