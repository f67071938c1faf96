// The line editor fed arbitrary key sequences through the scripted host: the
// line stays within its limit, the cursor within the line, the screen model
// and the display agree, and every end is Enter or the break.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "console/console.hpp"
#include "console/errors.hpp"
#include "console/line_edit.hpp"
#include "console/read_line.hpp"
#include "support/scripted_host.hpp"

using namespace zolt;

namespace {

// The pure editor alone: every action on every state keeps its invariants.
void edit_purely(const std::uint8_t* data, std::size_t size) {
    console::LineEditor editor;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const platform::Key key{data[i], data[i + 1]};
        const console::EditAction action = console::key_action(key);
        if (action == console::EditAction::Type)
            console::type_characters(editor, std::string_view(reinterpret_cast<const char*>(&key.code), 1));
        else
            console::apply_action(editor, action);
        if (editor.line.size() > console::max_line_length || editor.cursor > editor.line.size()) __builtin_trap();
    }
}

// read_line on a small screen, keys typed in batches of varying length.
void edit_on_screen(const std::uint8_t* data, std::size_t size) {
    testing::ScriptedHost scripted(20, 6);
    std::vector<platform::KeyboardEvent> batch;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        std::uint8_t code = data[i];
        if (code == 3 || code == 13) code = 'x';  // the line ends only where the script says
        batch.emplace_back(platform::Key{code, data[i + 1]});
        if (data[i + 1] % 5 == 0) {
            scripted.keyboard.type(batch);
            batch.clear();
        }
    }
    batch.push_back(testing::keys::enter);
    scripted.keyboard.type(batch);
    console::Console console = console::start_console(scripted.host);
    // nullopt: Ctrl-Break, the only other end, broke the line off.
    const std::optional<console::Text> line = console::read_line(console);
    if (line && line->size() > console::max_line_length) __builtin_trap();
    for (int row = 1; row <= console.screen.rows; ++row)
        for (int column = 1; column <= console.screen.columns; ++column)
            if (console::screen_cell(console.screen, row, column) !=
                static_cast<std::uint8_t>(
                    scripted.display.grid[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)]))
                __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    edit_purely(data, size);
    edit_on_screen(data, size);
    return 0;
}
