#pragma once
// Console output: onto the display by the screen rules, or to standard
// output when standard output was redirected at start.

#include <string_view>

namespace zolt::console {

struct Console;

// Console text: on the display the fit rule applies (a text that would run
// past the last column starts a new line); redirected, CR and LF each go out
// as CR LF.
void write_console_text(Console& console, std::string_view text);
// A line end on the console (a carriage return), which no fit rule delays.
void write_console_line_end(Console& console);

// The error report's direct output: to standard output unchanged when it is
// redirected, else onto the display with CR to column 1 and LF one row down.
void write_direct(Console& console, std::string_view bytes);

}  // namespace zolt::console
