#include "platform/linux/terminal/terminal_display.hpp"

#include <algorithm>
#include <charconv>

#include "platform/linux/process/signals.hpp"
#include "platform/linux/process/waiting_write.hpp"
#include "platform/linux/terminal/cp437.hpp"
#include "platform/linux/terminal/terminal_setup.hpp"

namespace zolt::platform {

namespace {

void append_number(std::string& out, int value) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// CSI a;b final
void append_csi(std::string& out, int a, int b, char final) {
    out += "\x1b[";
    append_number(out, a);
    out += ';';
    append_number(out, b);
    out += final;
}

bool same(const std::optional<Position>& a, Position b) { return a && a->row == b.row && a->column == b.column; }

// The cursor to `at`, unless it stands there.
void place(TerminalDisplay& d, Position at) {
    if (same(d.shown, at)) return;
    append_csi(d.pending, at.row, at.column, 'H');
    d.shown = at;
}

}  // namespace

TerminalDisplay::TerminalDisplay(int terminal_fd, Size size, const std::optional<Position>& start,
                                 std::optional<Position> cursor_shown)
    : fd(terminal_fd), columns_(size.columns), rows_(size.rows), start_(start), shown(cursor_shown) {}

void TerminalDisplay::write_cells(int row, int column, std::string_view bytes) {
    if (row < 1 || row > rows_ || column < 1 || column > columns_ || bytes.empty()) return;
    bytes = bytes.substr(0, static_cast<std::size_t>(columns_ - column + 1));
    place(*this, {row, column});
    append_cp437(pending, bytes);
    shown = Position{row, std::min(column + static_cast<int>(bytes.size()), columns_)};
}

void TerminalDisplay::scroll_up(int top_row, int bottom_row) {
    if (top_row == bottom_row) {  // one row moves up out of sight: it is blank
        const int column = shown && shown->row == bottom_row ? shown->column : 1;
        place(*this, {bottom_row, column});
        pending += "\x1b[2K";
        return;
    }
    const bool window = top_row == 1 && bottom_row == rows_ - 1;
    if (!window) {
        append_csi(pending, top_row, bottom_row, 'r');
        shown.reset();  // setting the region moves the cursor home
    }
    const int column = shown && shown->row == bottom_row ? shown->column : 1;
    place(*this, {bottom_row, column});
    pending +=
        "\x1b"
        "D";  // index: down one row, scrolling the region at its bottom
    if (!window) {
        pending += window_region(rows_);
        shown.reset();
    }
}

void TerminalDisplay::clear() { pending += "\x1b[2J"; }

void TerminalDisplay::move_cursor(int row, int column) { wanted = Position{row, column}; }

namespace {

void append_visibility(std::string& out, bool visible) { out += visible ? "\x1b[?25h" : "\x1b[?25l"; }
void append_shape(std::string& out, CursorShape shape) {
    out += shape == CursorShape::Underline ? "\x1b[4 q" : "\x1b[2 q";
}

}  // namespace

void TerminalDisplay::set_cursor(bool visible_now, CursorShape shape_now) {
    if (visible_now != visible) append_visibility(pending, visible_now);
    visible = visible_now;
    if (shape_now != shape) append_shape(pending, shape_now);
    shape = shape_now;
}

void TerminalDisplay::resize(Size size) {
    columns_ = size.columns;
    rows_ = size.rows;
    // Too few rows for a region: the whole display (the window is then
    // scrolled by erasing its one row).
    const std::string region = window_region(rows_);
    pending += region.empty() ? "\x1b[r" : region;
    shown.reset();  // setting the region moved the cursor home
}

void TerminalDisplay::retake(std::string_view setup) {
    pending += setup;
    shown.reset();  // setting the region moved the cursor home
    append_visibility(pending, visible);
    if (shape) append_shape(pending, *shape);
}

void TerminalDisplay::bell() { pending += '\a'; }

void TerminalDisplay::flush() {
    if (wanted) place(*this, {std::clamp(wanted->row, 1, rows_), std::clamp(wanted->column, 1, columns_)});
    if (pending.empty()) return;
    const WriteOutcome sent = write_waiting(fd, pending, Blocking::NonBlocking);
    if (sent.interrupted) {
        // Told to end while the terminal took nothing: the rest goes, if it
        // can, with the flush on the way out.
        pending.erase(0, sent.written);
        throw_if_ending();
    }
    pending.clear();
}

}  // namespace zolt::platform
