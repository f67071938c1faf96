#include "console/screen.hpp"

#include <algorithm>
#include <cstddef>

#include "console/console.hpp"

namespace zolt::console {

namespace {

constexpr std::uint8_t blank = ' ';

// Text never leaves rows 1 to rows - 1; the display's last row lies outside.
int window_bottom(const Screen& screen) { return std::max(1, screen.rows - 1); }

std::size_t cell_index(const Screen& screen, int row, int column) {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(screen.columns) +
           static_cast<std::size_t>(column - 1);
}

void mirror_cursor(Console& console) { console.host.display.move_cursor(console.screen.row, console.screen.column); }

// The window's top row is lost and its bottom row becomes blank.
void scroll_window(Console& console) {
    Screen& screen = console.screen;
    const int bottom = window_bottom(screen);
    const auto cells = screen.cells.begin();
    std::copy(cells + static_cast<std::ptrdiff_t>(cell_index(screen, 2, 1)),
              cells + static_cast<std::ptrdiff_t>(cell_index(screen, bottom + 1, 1)), cells);
    std::fill(cells + static_cast<std::ptrdiff_t>(cell_index(screen, bottom, 1)),
              cells + static_cast<std::ptrdiff_t>(cell_index(screen, bottom + 1, 1)), blank);
    ++screen.scroll_count;
    console.host.display.scroll_up(1, bottom);
}

// One row down, scrolling the window at its bottom row (or below it).
void row_down(Console& console) {
    Screen& screen = console.screen;
    const int bottom = window_bottom(screen);
    if (screen.row >= bottom) {
        scroll_window(console);
        screen.row = bottom;
    } else {
        ++screen.row;
    }
}

void new_line(Console& console) {
    row_down(console);
    console.screen.column = 1;
}

// Printable bytes from the cursor on: one display write per row they reach.
// A byte that comes while the cursor stands beyond the last column starts a
// new line first.
void write_printable(Console& console, std::string_view run) {
    Screen& screen = console.screen;
    while (!run.empty()) {
        if (screen.column > screen.columns) new_line(console);
        const std::string_view piece = run.substr(0, static_cast<std::size_t>(screen.columns - screen.column + 1));
        std::copy(piece.begin(), piece.end(),
                  screen.cells.begin() + static_cast<std::ptrdiff_t>(cell_index(screen, screen.row, screen.column)));
        console.host.display.write_cells(screen.row, screen.column, piece);
        screen.column += static_cast<int>(piece.size());
        run.remove_prefix(piece.size());
    }
}

constexpr std::uint8_t bell = 7, tab = 9, line_feed = 10, home = 11, form_feed = 12, carriage_return = 13,
                       cursor_right = 28, cursor_left = 29, cursor_up = 30, cursor_down = 31;

bool is_control_code(std::uint8_t code) {
    switch (code) {
        case bell:
        case tab:
        case line_feed:
        case home:
        case form_feed:
        case carriage_return:
        case cursor_right:
        case cursor_left:
        case cursor_up:
        case cursor_down: return true;
        default: return false;
    }
}

void write_control_code(Console& console, std::uint8_t code) {
    Screen& screen = console.screen;
    switch (code) {
        case bell: console.host.display.bell(); break;
        case tab:
            do write_printable(console, " ");
            while ((screen.column - 1) % 8 != 0);
            break;
        case line_feed:
        case carriage_return: new_line(console); break;
        case home: screen.row = screen.column = 1; break;
        case form_feed:
            std::fill(screen.cells.begin(), screen.cells.end(), blank);
            console.host.display.clear();
            screen.row = screen.column = 1;
            break;
        case cursor_right:
            if (screen.column < screen.columns) {
                ++screen.column;
            } else if (screen.row < window_bottom(screen)) {
                ++screen.row;
                screen.column = 1;
            }
            break;
        case cursor_left:
            if (screen.column > 1) {
                --screen.column;
            } else if (screen.row > 1) {
                --screen.row;
                screen.column = screen.columns;
            }
            break;
        case cursor_up:
            if (screen.row > 1) --screen.row;
            break;
        case cursor_down:
            if (screen.row < window_bottom(screen)) ++screen.row;
            break;
        default: break;
    }
}

// Splits bytes into runs of printable bytes and single control bytes.
template <typename IsControl, typename Control>
void write_runs(Console& console, std::string_view bytes, IsControl is_control, Control control) {
    while (!bytes.empty()) {
        std::size_t run = 0;
        while (run < bytes.size() && !is_control(static_cast<std::uint8_t>(bytes[run]))) ++run;
        write_printable(console, bytes.substr(0, run));
        if (run < bytes.size()) {
            control(static_cast<std::uint8_t>(bytes[run]));
            ++run;
        }
        bytes.remove_prefix(run);
    }
    mirror_cursor(console);
}

}  // namespace

void start_screen(Console& console) {
    Screen& screen = console.screen;
    platform::Display& display = console.host.display;
    screen.columns = std::max(1, display.columns());
    screen.rows = std::max(1, display.rows());
    screen.cells.assign(static_cast<std::size_t>(screen.columns) * static_cast<std::size_t>(screen.rows), blank);
    const auto start = display.start_cursor();
    if (start && start->row < screen.rows) {
        screen.row = std::max(1, start->row);
        screen.column = std::clamp(start->column, 1, screen.columns);
    } else {
        // A start on the last row (or nowhere known) gets a fresh window row.
        scroll_window(console);
        screen.row = window_bottom(screen);
        screen.column = 1;
    }
    mirror_cursor(console);
}

std::uint8_t screen_cell(const Screen& screen, int row, int column) {
    return screen.cells[cell_index(screen, row, column)];
}

void screen_write(Console& console, std::string_view bytes) {
    write_runs(console, bytes, is_control_code, [&console](std::uint8_t code) { write_control_code(console, code); });
}

void screen_move_cursor(Console& console, int row, int column) {
    console.screen.row = std::clamp(row, 1, window_bottom(console.screen));
    console.screen.column = std::clamp(column, 1, console.screen.columns + 1);
    mirror_cursor(console);
}

void screen_write_direct(Console& console, std::string_view bytes) {
    const auto is_line_control = [](std::uint8_t code) { return code == carriage_return || code == line_feed; };
    write_runs(console, bytes, is_line_control, [&console](std::uint8_t code) {
        if (code == carriage_return)
            console.screen.column = 1;
        else
            row_down(console);
    });
}

}  // namespace zolt::console
