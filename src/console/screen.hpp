#pragma once
// The screen model and the console: the cursor, the text window of rows 1 to
// rows - 1, the writing rules and control codes, console output that follows
// standard output when it is redirected, and the key test. The model is the
// truth; every change is mirrored on the host's display.

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/text.hpp"
#include "platform/host.hpp"

namespace zolt::console {

struct Console;

struct Screen {
    int columns = 80;
    int rows = 25;
    std::vector<std::uint8_t> cells;  // rows x columns, row-major, blank = 32
    int row = 1;                      // 1-based
    int column = 1;                   // 1-based; columns + 1 = beyond the last column
    std::uint64_t scroll_count = 0;   // how often the window has scrolled, for the line editor
};

// Sets the model up from the display's size and start cursor (a start on the
// last row, or an unknown one, scrolls the window first).
void start_screen(Console& console);

std::uint8_t screen_cell(const Screen& screen, int row, int column);

// The screen rules, for the screen device and the console on the display.
void screen_write(Console& console, std::string_view bytes);
// Puts the cursor at (row, column), kept inside the text window; column may
// be columns + 1, beyond the last column.
void screen_move_cursor(Console& console, int row, int column);

// Console output: the display, or standard output (CR and LF each as CR LF)
// when standard output was redirected at start. On the display the fit rule
// applies: a text that would run past the last column starts a new line.
void write_console_text(Console& console, std::string_view text);
// A line end on the console (a carriage return), which no fit rule delays.
void write_console_line_end(Console& console);

// The error report's direct output: to standard output unchanged when it is
// redirected, else onto the display with CR to column 1 and LF one row down.
void write_direct(Console& console, std::string_view bytes);

// The key test: empty when no key waits, else the key (one character, or code
// 0 and the scan code). With redirected input one byte per call; at its end
// the program ends normally.
Text poll_key(Console& console);

// The pause after a page: what polling poll_key until it gives a key would
// give, but blocking in the host instead of spinning. With redirected input
// one byte; at its end the program ends normally.
Text pause_for_key(Console& console);

// Blocks for one key from the keyboard, the display flushed first.
platform::Key wait_key(Console& console);

}  // namespace zolt::console
