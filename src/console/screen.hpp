#pragma once
// The screen model: the cursor, the text window of rows 1 to rows - 1, and
// the writing rules and control codes. The model is the truth; every change
// is mirrored on the host's display.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/host.hpp"

namespace zolt::console {

struct Screen {
    platform::Display& display;  // mirrors the model
    int columns = 80;
    int rows = 25;
    std::vector<std::uint8_t> cells{};  // rows x columns, row-major, blank = 32
    int row = 1;                        // 1-based
    int column = 1;                     // 1-based; columns + 1 = beyond the last column
    std::uint64_t scroll_count = 0;     // how often the window has scrolled, for the line editor
};

// Sets the model up from the display's size and start cursor (a start on the
// last row, or an unknown one, scrolls the window first).
void start_screen(Screen& screen);

std::uint8_t screen_cell(const Screen& screen, int row, int column);

// The screen rules, for the screen device and the console on the display.
void screen_write(Screen& screen, std::string_view bytes);
// The operating system's console rules, for the error report: CR back to
// column 1, LF one row down, every other byte shown as it is.
void screen_write_direct(Screen& screen, std::string_view bytes);
// Puts the cursor at (row, column), kept inside the text window; column may
// be columns + 1, beyond the last column.
void screen_move_cursor(Screen& screen, int row, int column);

// The display changed under the program: it has another size, or it was
// someone else's for a while. The model takes the display's size, its cells
// kept at the top left (cut, or padded with blanks) and its last row blank
// outside the window; the cursor keeps its cell, and when that is now below
// the window the content scrolls up until the cursor is on the window's
// bottom row (counted as scrolls, so a line being edited moves up with it).
// Then the whole display is drawn again from the model.
void screen_follow_display(Screen& screen);

}  // namespace zolt::console
