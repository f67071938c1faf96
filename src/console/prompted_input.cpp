/*
 * Asks for one integer or one text at the prompt and repeats the question until the line fits.
 * Both entry points share the same loop and differ only in the kind they want and the field they
 * take; a broken-off line leaves the loop as a raised break.
 */
#include "console/prompted_input.hpp"

#include "console/console_output.hpp"
#include "console/errors.hpp"
#include "console/items.hpp"
#include "console/program_end.hpp"
#include "console/read_line.hpp"

namespace zolt::console {

namespace {

// The prompt mark and one line, again and again until the whole line is one
// item of the wanted kind.
ScannedItem read_item(Console& console, ItemKind kind) {
    for (;;) {
        write_console_text(console, "? ");
        const std::optional<Text> line = read_line(console);
        if (!line) raise_break();
        write_console_line_end(console);
        try {
            ScannedItem item = scan_item(kind, *line, 0);
            // An item that stops before the end of the line is refused without a message of its
            // own.
            if (item.terminator == end_of_line) return item;
        } catch (const RunError& error) {
            // Only these two errors lead to another try; any other passes on to the entry point's
            // caller.
            if (error.code != error::overflow && error.code != error::type_mismatch) throw;
            write_console_line_end(console);
            write_console_text(console, message_text(error.code));
        }
        write_console_line_end(console);
        write_console_text(console, "Redo from start");
        write_console_line_end(console);
    }
}

}  // namespace

std::int16_t input_integer(Console& console, CallSite caller) {
    return reported_at(caller, [&] { return read_item(console, ItemKind::Integer).integer; });
}

Text input_text(Console& console, CallSite caller) {
    return reported_at(caller, [&] { return read_item(console, ItemKind::String).text; });
}

}  // namespace zolt::console
