#include "console/console_input.hpp"

#include <cstdint>
#include <utility>

#include "console/console.hpp"
#include "console/program_end.hpp"

namespace zolt::console {

namespace {

constexpr std::uint8_t carriage_return = 13, line_feed = 10;

// The next byte of redirected input; nullopt from its end on.
std::optional<std::uint8_t> next_byte(ConsoleInput& input) {
    if (input.ended) return std::nullopt;
    const std::optional<std::uint8_t> byte = input.streams.read_byte();
    if (!byte) input.ended = true;
    return byte;
}

std::optional<InputKey> redirected_key(ConsoleInput& input, KeyRead read) {
    for (;;) {
        const std::optional<std::uint8_t> byte = next_byte(input);
        if (!byte) return std::nullopt;
        const bool after_carriage_return = std::exchange(input.after_carriage_return, *byte == carriage_return);
        // Text files here end their lines with LF alone, so LF ends a line
        // too, except as the second half of CR LF.
        if (read != KeyRead::AnyKey && *byte == line_feed) {
            if (after_carriage_return) continue;
            return InputKey{{carriage_return, 0}, true};
        }
        return InputKey{{*byte, 0}, true};
    }
}

}  // namespace

std::optional<InputKey> read_key(ConsoleInput& input, KeyRead read) {
    if (input.held) return std::exchange(input.held, std::nullopt);
    const bool wait = read != KeyRead::WaitingLineKey;
    if (wait) input.screen.display.flush();
    if (!input.is_console) return redirected_key(input, read);
    while (wait) {
        const platform::Key key = input.keyboard.wait();
        if (key != platform::display_changed_key) return InputKey{key};
        screen_follow_display(input.screen);
        if (read == KeyRead::LineKey) return InputKey{{}, false, true};
        input.screen.display.flush();
    }
    if (const std::optional<platform::Key> key = input.keyboard.poll()) return InputKey{*key};
    return std::nullopt;
}

void unread_key(ConsoleInput& input, InputKey key) { input.held = key; }

void discard_typeahead(ConsoleInput& input) {
    input.held.reset();
    input.keyboard.discard_typeahead();
}

void pause_for_key(Console& console, CallSite caller) {
    if (!read_key(console.input, KeyRead::AnyKey)) end_program(console, caller);
}

}  // namespace zolt::console
