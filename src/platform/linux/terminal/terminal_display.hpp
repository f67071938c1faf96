#pragma once
// The display on a terminal: the screen model's changes turned into ECMA-48
// sequences, collected in one buffer and sent with one write per flush. The
// terminal's own cursor is tracked so that it is moved only when needed.
// The terminal's scroll region is the text window; autowrap is off, so
// writing the last column leaves the cursor there.

#include <optional>
#include <string>

#include "platform/host.hpp"

namespace zolt::platform {

struct TerminalDisplay final : Display {
    // `pending` is sent first; `shown` is where the terminal's cursor stands
    // (nullopt when unknown).
    TerminalDisplay(int fd, int columns, int rows, std::optional<Position> start, std::string pending = {},
                    std::optional<Position> shown = std::nullopt);

    int columns() const override { return columns_; }
    int rows() const override { return rows_; }
    std::optional<Position> start_cursor() override { return start_; }
    void write_cells(int row, int column, std::string_view bytes) override;
    void scroll_up(int top_row, int bottom_row) override;
    void clear() override;
    void move_cursor(int row, int column) override;
    void set_cursor(bool visible, CursorShape shape) override;
    void bell() override;
    void flush() override;

    // The terminal was someone else's (the program was stopped): its set-up
    // and the cursor's look are sent again, and its cursor is not known.
    void retake();
    // The terminal has a new size: the window's scroll region follows it,
    // and the terminal's cursor is not known.
    void resize(int columns, int rows);
    // Questions to the terminal, sent with the next flush like every other byte.
    void ask(std::string_view questions) { pending += questions; }

    int fd;
    int columns_;
    int rows_;
    std::optional<Position> start_;
    std::string pending;
    std::optional<Position> shown;
    std::optional<Position> wanted;  // where move_cursor asked for the cursor
    bool visible = true;             // the terminal's cursor as the program found it
    std::optional<CursorShape> shape;
};

// The scroll region of the text window, rows 1 to rows - 1.
std::string window_region(int rows);

// What the program sets on the terminal for its run: the window's scroll
// region, autowrap off, the cursor and keypad keys in their application
// forms (as terminfo's smkx), and Alt sending Esc before the key (xterm's
// metaSendsEscape).
std::string terminal_setup(int rows);

// No terminal: a display of 80 x 25 that shows nothing.
struct NullDisplay final : Display {
    int columns() const override { return 80; }
    int rows() const override { return 25; }
    std::optional<Position> start_cursor() override { return std::nullopt; }
    void write_cells(int, int, std::string_view) override {}
    void scroll_up(int, int) override {}
    void clear() override {}
    void move_cursor(int, int) override {}
    void set_cursor(bool, CursorShape) override {}
    void bell() override {}
    void flush() override {}
};

}  // namespace zolt::platform
