#include "console/line_editor.hpp"

#include <optional>
#include <utility>

#include "console/console.hpp"
#include "console/errors.hpp"
#include "console/line_editing.hpp"
#include "console/program_end.hpp"
#include "console/screen.hpp"

namespace zolt::console {

namespace {

// Waiting keys taken into the line, and drawn, in one step.
constexpr std::size_t group_size = 16;

constexpr std::uint8_t carriage_return = 13, line_feed = 10;

struct EditKey {
    EditAction action;
    char character;  // for Type
};

// Where the editor's keys come from: the keyboard, or redirected standard
// input one byte at a time. A key read ahead while a group was collected is
// held for the next step.
struct KeySource {
    Console& console;
    std::optional<EditKey> held{};
    bool input_ended = false;

    EditKey wait(const LineEditor& editor) {
        if (held) return std::exchange(held, std::nullopt).value();
        if (console.flags.input_is_console) {
            console.host.display.set_cursor(
                true, editor.insert_mode ? platform::CursorShape::Block : platform::CursorShape::Underline);
            console.host.display.flush();
            return from_key(console.host.keyboard.wait());
        }
        console.host.display.flush();
        if (const auto key = next_byte()) return *key;
        raise_error(error::input_past_end);
    }

    // A key that is already waiting; with redirected input the next byte.
    std::optional<EditKey> waiting() {
        if (console.flags.input_is_console) {
            const auto key = console.host.keyboard.poll();
            if (!key) return std::nullopt;
            return from_key(*key);
        }
        return next_byte();
    }

    static EditKey from_key(platform::Key key) { return {key_action(key), static_cast<char>(key.code)}; }

    // Text files here end their lines with LF alone, so LF ends the line too,
    // except as the second half of CR LF.
    std::optional<EditKey> next_byte() {
        for (;;) {
            if (input_ended) return std::nullopt;
            const auto byte = console.host.streams.read_byte();
            if (!byte) {
                input_ended = true;
                return std::nullopt;
            }
            const bool after_carriage_return =
                std::exchange(console.after_input_carriage_return, *byte == carriage_return);
            if (*byte == line_feed) {
                if (after_carriage_return) continue;
                return EditKey{EditAction::Enter, static_cast<char>(*byte)};
            }
            return EditKey{character_action(*byte), static_cast<char>(*byte)};
        }
    }
};

// The line on the screen. Its start is where the cursor stood when editing
// began, moved up by every scroll of the window since; a position whose row
// has scrolled off the top is not drawn.
struct LineView {
    Console& console;
    int start_row;
    int start_column;  // may be columns + 1
    std::uint64_t start_scrolls;
    std::size_t drawn = 0;  // line positions covered on the screen

    int columns() const { return console.screen.columns; }

    int row_now() const { return start_row - static_cast<int>(console.screen.scroll_count - start_scrolls); }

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
        std::size_t first = from;
        if (cell(first) < 0) first = static_cast<std::size_t>(-cell(0));
        if (first >= from + text.size()) return;
        const platform::Position start = write_position(first);
        screen_move_cursor(console, start.row, start.column);
        screen_write(console, std::string_view(text).substr(first - from));
    }

    // The cursor on the character at the position, or right after the line.
    void place_cursor(const LineEditor& editor) {
        platform::Position at{1, 1};
        if (editor.cursor < editor.line.size()) {
            if (cell(editor.cursor) >= 0) at = position_of_cell(cell(editor.cursor));
        } else if (cell(editor.cursor) >= 0) {
            at = write_position(editor.cursor);
        }
        screen_move_cursor(console, at.row, at.column);
    }
};

void hide_cursor(Console& console) {
    if (console.flags.input_is_console) console.host.display.set_cursor(false, platform::CursorShape::Underline);
}

}  // namespace

Text LineEditor::read_line(Console& console) {
    LineEditor editor;
    LineView view{console, console.screen.row, console.screen.column, console.screen.scroll_count};
    KeySource keys{console};
    for (;;) {
        const EditKey key = keys.wait(editor);
        EditStep step;
        switch (key.action) {
            case EditAction::Type: {
                Text group(1, key.character);
                while (group.size() < group_size) {
                    const auto next = keys.waiting();
                    if (!next) break;
                    if (next->action != EditAction::Type) {
                        keys.held = next;
                        break;
                    }
                    group += next->character;
                }
                step = type_characters(editor, group);
                break;
            }
            case EditAction::Enter:
                // The rest of the line is written, and the cursor goes back.
                view.draw(editor.line, editor.cursor);
                view.place_cursor(editor);
                hide_cursor(console);
                if (!console.flags.output_is_console) write_console_text(console, editor.line);
                return editor.line;
            case EditAction::Break:
                // "*Break*" comes right after the text typed so far.
                view.draw(editor.line, editor.cursor);
                hide_cursor(console);
                report_break(console);
            default: step = apply_action(editor, key.action); break;
        }
        if (step.bell) console.host.display.bell();
        if (step.changed_from != unchanged) view.draw(editor.line, step.changed_from);
        view.place_cursor(editor);
    }
}

}  // namespace zolt::console
