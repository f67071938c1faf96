/*
 * Sends output one of two ways, chosen by output_is_console: through the screen model, or straight
 * to standard output.
 */
#include "console/console_output.hpp"

#include "console/console.hpp"
#include "console/screen.hpp"
#include "console/text.hpp"

namespace zolt::console {

void write_console_text(Console& console, std::string_view text) {
    if (console.output_is_console) {
        // Cells already used in this row. With 80 columns and 75 used, 5 characters still fit and
        // 6 start a new line. In an empty row even an overlong text stays, since a new line would
        // gain no room.
        const int column = console.screen.column - 1;
        if (column != 0 && column + static_cast<long>(text.size()) > console.screen.columns)
            screen_write(console.screen, "\r");
        screen_write(console.screen, text);
        return;
    }
    Text out;
    out.reserve(text.size());
    for (const char byte : text) {
        if (byte == '\r' || byte == '\n')
            out += "\r\n";
        else
            out += byte;
    }
    console.host.streams.write(out);
}

void write_console_line_end(Console& console) {
    if (console.output_is_console)
        screen_write(console.screen, "\r");
    else
        console.host.streams.write("\r\n");
}

void write_direct(Console& console, std::string_view bytes) {
    if (console.output_is_console)
        screen_write_direct(console.screen, bytes);
    else
        console.host.streams.write(bytes);
}

}  // namespace zolt::console
