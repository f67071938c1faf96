#pragma once
// The display on a terminal: the screen model's changes turned into ECMA-48
// sequences, collected in one buffer and sent with one write per flush. The
// terminal's own cursor is tracked so that it is moved only when needed.
// The terminal's scroll region is the text window; autowrap is off, so
// writing the last column leaves the cursor there.

#include <optional>
#include <string>

#include "platform/host.hpp"
#include "platform/linux/terminal/terminal_size.hpp"

namespace zolt::platform {

struct TerminalDisplay final : Display {
    // `start` is where the terminal's cursor stood at start, as the terminal
    // that owns the display found it; `shown` is where it stands now
    // (nullopt when unknown).
    TerminalDisplay(int fd, Size size, const std::optional<Position>& start,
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

    Size size() const { return {columns_, rows_}; }
    // The terminal was someone else's (the program was stopped): its
    // `setup` and the cursor's look are sent again, and its cursor is not
    // known.
    void retake(std::string_view setup);
    // The terminal has a new size: the window's scroll region follows it,
    // and the terminal's cursor is not known.
    void resize(Size size);
    // Bytes of the terminal's own (the start-up questions, its set-up), sent
    // with the next flush like every other byte.
    void send(std::string_view bytes) { pending += bytes; }

    int fd;
    int columns_;
    int rows_;
    const std::optional<Position>& start_;
    std::string pending;
    std::optional<Position> shown;
    std::optional<Position> wanted;  // where move_cursor asked for the cursor
    bool visible = true;             // the terminal's cursor as the program found it
    std::optional<CursorShape> shape;
};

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
