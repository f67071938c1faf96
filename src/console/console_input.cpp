/*
 * Merges two sources of keys into one stream of InputKey values: keyboard events when standard
 * input is the console, otherwise bytes of redirected input. A key held in the ConsoleInput goes
 * out before either source is asked. read_key flushes the display before it may wait and brings
 * the screen up to date when the display changed. The end of input and a break travel as return
 * values, and pause_for_key is where they become raised ends.
 */
#include "console/console_input.hpp"

#include <cstdint>
#include <utility>

#include "console/console.hpp"
#include "console/program_end.hpp"

namespace zolt::console {

namespace {

constexpr std::uint8_t carriage_return = 13, line_feed = 10;

using Kind = InputKey::Kind;

// The next read of redirected input; its end from the first end on.
platform::InputByte next_byte(ConsoleInput& input) {
    if (input.ended) return {};
    const platform::InputByte read = input.streams.read_byte();
    if (read.kind == platform::InputByte::Kind::End) input.ended = true;
    return read;
}

std::optional<InputKey> redirected_key(ConsoleInput& input, KeyRead read) {
    for (;;) {
        const platform::InputByte next = next_byte(input);
        switch (next.kind) {
            case platform::InputByte::Kind::End: return std::nullopt;
            case platform::InputByte::Kind::Break: return InputKey{{}, Kind::Break};
            case platform::InputByte::Kind::TerminalChanged:
                if (input.keyboard.display_changed()) return InputKey{{}, Kind::DisplayChanged};
                continue;
            case platform::InputByte::Kind::Byte: break;
        }
        // Updated for each byte in every read mode, so a CR taken by an AnyKey read still absorbs
        // the LF that a later line read finds. In line reads the bytes 13 10 give one CR, while 10
        // 10 give two.
        const bool after_carriage_return = std::exchange(input.after_carriage_return, next.byte == carriage_return);
        // Text files here end their lines with LF alone, so LF ends a line
        // too, except as the second half of CR LF.
        if (read != KeyRead::AnyKey && next.byte == line_feed) {
            if (after_carriage_return) continue;
            return InputKey{{carriage_return, 0}, Kind::Byte};
        }
        return InputKey{{next.byte, 0}, Kind::Byte};
    }
}

InputKey keyboard_key(const platform::KeyboardEvent& event) {
    switch (event.kind) {
        case platform::KeyboardEvent::Kind::Untypeable: return {{}, Kind::Untypeable};
        case platform::KeyboardEvent::Kind::DisplayChanged: return {{}, Kind::DisplayChanged};
        case platform::KeyboardEvent::Kind::Key: break;
    }
    return {event.key, Kind::Key};
}

std::optional<InputKey> next_key(ConsoleInput& input, KeyRead read) {
    // AlreadyWaiting makes no difference to redirected input here: its next byte is read as for
    // LineKey.
    if (!input.is_console) return redirected_key(input, read);
    if (read != KeyRead::AlreadyWaiting) return keyboard_key(input.keyboard.wait());
    if (const std::optional<platform::KeyboardEvent> event = input.keyboard.poll()) return keyboard_key(*event);
    return std::nullopt;
}

}  // namespace

std::optional<InputKey> read_key(ConsoleInput& input, KeyRead read) {
    if (input.held) return std::exchange(input.held, std::nullopt);
    if (read != KeyRead::AlreadyWaiting) input.screen.display.flush();
    for (;;) {
        const std::optional<InputKey> key = next_key(input, read);
        if (!key || key->kind != Kind::DisplayChanged) return key;
        // The screen is redrawn before the caller hears of the change, so a line editor can put
        // its line on top.
        screen_follow_display(input.screen);
        if (read != KeyRead::AnyKey) return key;
        input.screen.display.flush();
    }
}

// There is one slot: a second key given back before the next read replaces the first.
void unread_key(ConsoleInput& input, InputKey key) { input.held = key; }

void discard_typeahead(ConsoleInput& input) {
    // Bytes of redirected input are not typeahead and stay unread.
    input.held.reset();
    input.keyboard.discard_typeahead();
}

void pause_for_key(Console& console, CallSite caller) {
    const std::optional<InputKey> key = read_key(console.input, KeyRead::AnyKey);
    if (!key) raise_input_end(caller);
    if (key->kind == Kind::Break) raise_break();
}

}  // namespace zolt::console
