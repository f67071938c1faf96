#pragma once
// The line editor: a state machine fed one key at a time (free of I/O), and
// read_line, which drives it from the keyboard or redirected standard input
// and draws the line on the screen.

#include <cstddef>

#include "console/text.hpp"
#include "platform/host.hpp"

namespace zolt::console {

struct Console;

inline constexpr std::size_t max_line_length = 255;

struct LineEditor {
    Text line;
    std::size_t cursor = 0;  // 0..line.size()
    bool insert_mode = false;

    // Edits one line at the cursor and returns it when Enter ends it. Ctrl-C
    // and Ctrl-Break end the program through report_break.
    static Text read_line(Console& console);
};

}  // namespace zolt::console
