#include "console/prompted_input.hpp"

#include "console/errors.hpp"
#include "console/items.hpp"
#include "console/line_editor.hpp"
#include "console/runtime.hpp"
#include "console/screen.hpp"

namespace zolt::console {

namespace {

// The prompt mark and one line, again and again until the whole line is one
// item of the wanted kind.
ScannedItem read_item(Runtime& rt, ItemKind kind) {
    for (;;) {
        write_console_text(rt, "? ");
        const Text line = LineEditor::read_line(rt);
        write_console_line_end(rt);
        try {
            ScannedItem item = scan_item(kind, line, 0);
            if (item.terminator == end_of_line) return item;
        } catch (const RunError& error) {
            if (error.code != error::overflow && error.code != error::type_mismatch) throw;
            write_console_line_end(rt);
            write_console_text(rt, message_text(error.code));
        }
        write_console_line_end(rt);
        write_console_text(rt, "Redo from start");
        write_console_line_end(rt);
    }
}

}  // namespace

std::int16_t input_integer(Runtime& rt) { return read_item(rt, ItemKind::Integer).integer; }

Text input_text(Runtime& rt) { return read_item(rt, ItemKind::Text).text; }

}  // namespace zolt::console
