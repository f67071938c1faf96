#include "console/read_line.hpp"

#include <algorithm>
#include <optional>

#include "console/console.hpp"
#include "console/console_input.hpp"
#include "console/console_output.hpp"
#include "console/errors.hpp"
#include "console/line_edit.hpp"
#include "console/screen.hpp"

namespace zolt::console {

namespace {

// Waiting keys taken into the line, and drawn, in one step.
constexpr std::size_t group_size = 16;

struct EditKey {
    EditAction action;
    char character;  // for Type
};

// A byte of redirected input goes by its code alone, a key by its code or
// its scan code; a character the PC cannot type only rings the bell, and
// Ctrl-C as the terminal's signal is the break.
std::optional<EditKey> edit_key(std::optional<InputKey> input) {
    if (!input) return std::nullopt;
    const char character = static_cast<char>(input->key.code);
    switch (input->kind) {
        case InputKey::Kind::Key: return EditKey{key_action(input->key), character};
        case InputKey::Kind::Byte: return EditKey{character_action(input->key.code), character};
        case InputKey::Kind::Untypeable: return EditKey{EditAction::Bell, 0};
        case InputKey::Kind::Break: return EditKey{EditAction::Break, 0};
        case InputKey::Kind::DisplayChanged: break;
    }
    return std::nullopt;
}

// Characters typed after the key, while they already wait, up to a group.
Text waiting_characters(Console& console, char first) {
    Text group(1, first);
    while (group.size() < group_size) {
        const std::optional<InputKey> next = read_key(console.input, KeyRead::AlreadyWaiting);
        if (!next) break;
        const std::optional<EditKey> key = edit_key(next);
        if (!key || key->action != EditAction::Type) {
            unread_key(console.input, *next);
            break;
        }
        group += key->character;
    }
    return group;
}

// The line on the screen. Its start is where the cursor stood when editing
// began, moved up by every scroll of the window since; a position whose row
// has scrolled off the top is not drawn.
struct LineView {
    Screen& screen;
    int start_row;
    int start_column;  // may be columns + 1
    std::uint64_t start_scrolls;
    std::size_t drawn = 0;  // line positions covered on the screen
    int drawn_columns = 0;  // the screen's width when they were drawn

    int columns() const { return screen.columns; }

    int row_now() const { return start_row - static_cast<int>(screen.scroll_count - start_scrolls); }

    // The cell index, counted across rows from row 1, of a line position.
    long long cell(std::size_t position) const {
        return static_cast<long long>(row_now() - 1) * columns() + (start_column - 1) +
               static_cast<long long>(position);
    }

    platform::Position position_of_cell(long long cell_index) const {
        return {static_cast<int>(cell_index / columns()) + 1, static_cast<int>(cell_index % columns()) + 1};
    }

    // Where writing must begin so that position `position` lands in its cell:
    // right after the previous position (possibly beyond the last column, so
    // that the screen rules wrap and scroll), or the line's start.
    platform::Position write_position(std::size_t position) const {
        if (position == 0 && row_now() >= 1) return {row_now(), start_column};
        if (position > 0 && cell(position - 1) >= 0) {
            platform::Position after = position_of_cell(cell(position - 1));
            ++after.column;
            return after;
        }
        return position_of_cell(cell(position));
    }

    // Writes the line from `from` to its end, and blanks over what it no
    // longer covers.
    void draw(const Text& line, std::size_t from) {
        Text text = line.substr(from);
        if (drawn > line.size()) text.append(drawn - line.size(), ' ');
        drawn = line.size();
        drawn_columns = columns();
        std::size_t first = from;
        if (cell(first) < 0) first = static_cast<std::size_t>(-cell(0));
        if (first >= from + text.size()) return;
        const platform::Position start = write_position(first);
        screen_move_cursor(screen, start.row, start.column);
        screen_write(screen, std::string_view(text).substr(first - from));
    }

    // After the display was drawn again, perhaps at another width: the line
    // from its start (which stays in its cell, or the last column plus one),
    // blanking what its earlier drawing left on the rows it covered, and the
    // cursor in it.
    void redraw(const LineEditor& editor) {
        start_column = std::min(start_column, columns() + 1);
        if (drawn_columns > 0) {
            const long long offset = start_column - 1;
            const long long rows_covered =
                std::max(1LL, (offset + static_cast<long long>(drawn) + drawn_columns - 1) / drawn_columns);
            drawn = std::max(drawn, static_cast<std::size_t>(rows_covered * columns() - offset));
        }
        draw(editor.line, 0);
        place_cursor(editor);
    }

    // The cursor on the character at the position, or right after the line.
    void place_cursor(const LineEditor& editor) {
        platform::Position at{1, 1};
        if (editor.cursor < editor.line.size()) {
            if (cell(editor.cursor) >= 0) at = position_of_cell(cell(editor.cursor));
        } else if (cell(editor.cursor) >= 0) {
            at = write_position(editor.cursor);
        }
        screen_move_cursor(screen, at.row, at.column);
    }
};

// The next key; the cursor is shown, in the shape of the mode, while the
// keyboard is awaited. When the display changed meanwhile (it was drawn
// again from the model), the line is drawn again before the wait goes on.
// Redirected input that ends inside a line is a failure.
EditKey wait_for_key(Console& console, const LineEditor& editor, LineView& view) {
    for (;;) {
        if (console.input.is_console)
            console.host.display.set_cursor(
                true, editor.insert_mode ? platform::CursorShape::Block : platform::CursorShape::Underline);
        const std::optional<InputKey> input = read_key(console.input, KeyRead::LineKey);
        if (input && input->kind == InputKey::Kind::DisplayChanged) {
            view.redraw(editor);
            continue;
        }
        if (const std::optional<EditKey> key = edit_key(input)) return *key;
        raise_error(error::input_past_end);
    }
}

void hide_cursor(Console& console) {
    if (console.input.is_console) console.host.display.set_cursor(false, platform::CursorShape::Underline);
}

}  // namespace

std::optional<Text> read_line(Console& console) {
    LineEditor editor;
    LineView view{console.screen, console.screen.row, console.screen.column, console.screen.scroll_count};
    for (;;) {
        const EditKey key = wait_for_key(console, editor, view);
        EditStep step;
        switch (key.action) {
            case EditAction::Type: step = type_characters(editor, waiting_characters(console, key.character)); break;
            case EditAction::Enter:
                // The rest of the line is written, and the cursor goes back.
                view.draw(editor.line, editor.cursor);
                view.place_cursor(editor);
                hide_cursor(console);
                if (!console.output_is_console) write_console_text(console, editor.line);
                return editor.line;
            case EditAction::Break:
                // "*Break*" comes right after the text typed so far.
                view.draw(editor.line, editor.cursor);
                hide_cursor(console);
                return std::nullopt;
            default: step = apply_action(editor, key.action); break;
        }
        if (step.bell) console.host.display.bell();
        if (step.changed_from != unchanged) view.draw(editor.line, step.changed_from);
        view.place_cursor(editor);
    }
}

}  // namespace zolt::console
