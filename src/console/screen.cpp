/*
 * Holds the text screen in memory as a grid of byte cells with a cursor, and repeats changes on
 * the display. Both writing functions pass their bytes through one splitter: printable runs go
 * into the grid and onto the display row by row, while control bytes go to the handler the caller
 * supplied. start_screen has to run first, since it sizes the grid that the others index.
 */
#include "console/screen.hpp"

#include <algorithm>
#include <cstddef>

namespace zolt::console {

namespace {

constexpr std::uint8_t blank = ' ';

// Text never leaves rows 1 to rows - 1; the display's last row lies outside.
int window_bottom(const Screen& screen) { return std::max(1, screen.rows - 1); }

// Turns a 1-based row and column into an offset, so at 80 columns row 2, column 1 is 80. Nothing
// is checked here; row bottom + 1, column 1 serves as the end of the bottom row when the window
// scrolls.
std::size_t cell_index(const Screen& screen, int row, int column) {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(screen.columns) +
           static_cast<std::size_t>(column - 1);
}

void mirror_cursor(Screen& screen) { screen.display.move_cursor(screen.row, screen.column); }

// The window's top row is lost and its bottom row becomes blank.
void scroll_window(Screen& screen) {
    const int bottom = window_bottom(screen);
    const auto cells = screen.cells.begin();
    // The ranges overlap, which std::copy allows because the destination starts before the source.
    // In a one-row window the source is empty.
    std::copy(cells + static_cast<std::ptrdiff_t>(cell_index(screen, 2, 1)),
              cells + static_cast<std::ptrdiff_t>(cell_index(screen, bottom + 1, 1)), cells);
    std::fill(cells + static_cast<std::ptrdiff_t>(cell_index(screen, bottom, 1)),
              cells + static_cast<std::ptrdiff_t>(cell_index(screen, bottom + 1, 1)), blank);
    // Code that remembers a row subtracts the growth of this count to find it again.
    ++screen.scroll_count;
    screen.display.scroll_up(1, bottom);
}

// One row down, scrolling the window at its bottom row (or below it).
void row_down(Screen& screen) {
    const int bottom = window_bottom(screen);
    if (screen.row >= bottom) {
        scroll_window(screen);
        screen.row = bottom;
    } else {
        ++screen.row;
    }
}

void new_line(Screen& screen) {
    row_down(screen);
    screen.column = 1;
}

// Printable bytes from the cursor on: one display write per row they reach.
// A byte that comes while the cursor stands beyond the last column starts a
// new line first.
void write_printable(Screen& screen, std::string_view run) {
    while (!run.empty()) {
        if (screen.column > screen.columns) new_line(screen);
        // The cursor may rest at columns + 1, so filling the last cell does not scroll until
        // another byte comes. At 80 columns, five bytes from column 79 put two in this row and
        // leave column 81; the next row takes the other three and the cursor ends at column 4.
        const std::string_view piece = run.substr(0, static_cast<std::size_t>(screen.columns - screen.column + 1));
        std::copy(piece.begin(), piece.end(),
                  screen.cells.begin() + static_cast<std::ptrdiff_t>(cell_index(screen, screen.row, screen.column)));
        screen.display.write_cells(screen.row, screen.column, piece);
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

void write_control_code(Screen& screen, std::uint8_t code) {
    switch (code) {
        case bell: screen.display.bell(); break;
        case tab:
            // At least one blank is written, over whatever stood there: column 1 goes to 9, and 9
            // to 17. At 80 columns the last stop is column 81, beyond the row.
            do write_printable(screen, " ");
            while ((screen.column - 1) % 8 != 0);
            break;
        // Either code is a whole new line here, so a CR LF pair moves down two rows.
        case line_feed:
        case carriage_return: new_line(screen); break;
        case home: screen.row = screen.column = 1; break;
        case form_feed:
            std::fill(screen.cells.begin(), screen.cells.end(), blank);
            screen.display.clear();
            screen.row = screen.column = 1;
            break;
        // Moving right never scrolls: at the end of the window's bottom row the cursor stays.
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
void write_runs(Screen& screen, std::string_view bytes, IsControl is_control, Control control) {
    while (!bytes.empty()) {
        std::size_t run = 0;
        while (run < bytes.size() && !is_control(static_cast<std::uint8_t>(bytes[run]))) ++run;
        write_printable(screen, bytes.substr(0, run));
        if (run < bytes.size()) {
            control(static_cast<std::uint8_t>(bytes[run]));
            ++run;
        }
        bytes.remove_prefix(run);
    }
    mirror_cursor(screen);
}

}  // namespace

void start_screen(Screen& screen) {
    platform::Display& display = screen.display;
    screen.columns = std::max(1, display.columns());
    screen.rows = std::max(1, display.rows());
    screen.cells.assign(static_cast<std::size_t>(screen.columns) * static_cast<std::size_t>(screen.rows), blank);
    const auto start = display.start_cursor();
    // With 25 rows a start on row 24 is kept, while row 25 scrolls the window and begins at row
    // 24, column 1.
    if (start && start->row < screen.rows) {
        screen.row = std::max(1, start->row);
        screen.column = std::clamp(start->column, 1, screen.columns);
    } else {
        // A start on the last row (or nowhere known) gets a fresh window row.
        scroll_window(screen);
        screen.row = window_bottom(screen);
        screen.column = 1;
    }
    mirror_cursor(screen);
}

std::uint8_t screen_cell(const Screen& screen, int row, int column) {
    return screen.cells[cell_index(screen, row, column)];
}

void screen_write(Screen& screen, std::string_view bytes) {
    write_runs(screen, bytes, is_control_code, [&screen](std::uint8_t code) { write_control_code(screen, code); });
}

void screen_move_cursor(Screen& screen, int row, int column) {
    screen.row = std::clamp(row, 1, window_bottom(screen));
    screen.column = std::clamp(column, 1, screen.columns + 1);
    mirror_cursor(screen);
}

void screen_follow_display(Screen& screen) {
    platform::Display& display = screen.display;
    const int columns = std::max(1, display.columns());
    const int rows = std::max(1, display.rows());
    if (columns != screen.columns || rows != screen.rows) {
        // Taken from the new size, since window_bottom still sees the old one. Going from 25 rows
        // to 10 with the cursor on row 20 gives bottom 9 and lift 11, so old rows 12 to 20 become
        // rows 1 to 9 and the cursor lands on row 9.
        const int bottom = std::max(1, rows - 1);
        const int lift = std::max(0, screen.row - bottom);
        std::vector<std::uint8_t> cells(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), blank);
        const int kept_columns = std::min(columns, screen.columns);
        for (int row = 1; row <= bottom && row + lift <= screen.rows; ++row) {
            const auto from = screen.cells.begin() + static_cast<std::ptrdiff_t>(cell_index(screen, row + lift, 1));
            std::copy(from, from + kept_columns,
                      cells.begin() + static_cast<std::ptrdiff_t>(row - 1) * static_cast<std::ptrdiff_t>(columns));
        }
        // The copy above indexes the old grid by its old width, so the new sizes may be stored
        // only once it is done.
        screen.cells = std::move(cells);
        screen.columns = columns;
        screen.rows = rows;
        screen.row -= lift;
        screen.column = std::min(screen.column, columns + 1);
        screen.scroll_count += static_cast<std::uint64_t>(lift);
    }
    display.clear();
    for (int row = 1; row <= screen.rows; ++row) {
        const auto first = screen.cells.begin() + static_cast<std::ptrdiff_t>(cell_index(screen, row, 1));
        // Blanks at a row's end are not sent, as the display has just been cleared; a wholly blank
        // row costs no write.
        std::size_t length = static_cast<std::size_t>(screen.columns);
        while (length > 0 && first[static_cast<std::ptrdiff_t>(length) - 1] == blank) --length;
        if (length > 0) display.write_cells(row, 1, std::string_view(reinterpret_cast<const char*>(&*first), length));
    }
    mirror_cursor(screen);
}

// Here a line feed keeps the column, so CR LF goes to the start of the next row in a single step
// down, and codes such as tab or bell are stored and shown as cells.
void screen_write_direct(Screen& screen, std::string_view bytes) {
    const auto is_line_control = [](std::uint8_t code) { return code == carriage_return || code == line_feed; };
    write_runs(screen, bytes, is_line_control, [&screen](std::uint8_t code) {
        if (code == carriage_return)
            screen.column = 1;
        else
            row_down(screen);
    });
}

}  // namespace zolt::console
