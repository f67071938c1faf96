#pragma once
// Console input, the one reader of keys: from the keyboard when standard
// input is the console, else one byte at a time from redirected standard
// input. The line editor, the pause after a page and the report's key wait
// all read through it. It never ends the program: what it reads (a break,
// the end of input) it tells its caller.

#include <optional>

#include "console/errors.hpp"
#include "console/screen.hpp"
#include "platform/host.hpp"

namespace zolt::console {

struct Console;

// A key of console input.
struct InputKey {
    enum class Kind {
        Key,  // a key of the keyboard
        // A byte of redirected standard input: it stands for the character
        // of its code alone, 0 included, and is never an extended key.
        Byte,
        Untypeable,  // a typed character that the PC's code page lacks
        // Ctrl-C as the terminal's signal, while standard input is
        // redirected and the terminal's signal keys work.
        Break,
        // No key: the display changed under the program and has been drawn
        // again from the screen model (for line reads only), so the line
        // being edited is to be drawn again.
        DisplayChanged,
    };
    platform::Key key{};  // for Key and Byte
    Kind kind = Kind::Key;
};

enum class KeyRead {
    // For the line editor: waits for the key, or for a change of the
    // display. A line end of redirected input, CR, LF or CR LF, comes as
    // one CR.
    LineKey,
    // The same, but from the keyboard only a key that is already waiting,
    // taken without waiting.
    AlreadyWaiting,
    // Waits for the key (the display drawn again meanwhile whenever it
    // changes); every byte of redirected input counts, LF too.
    AnyKey,
};

struct ConsoleInput {
    platform::Keyboard& keyboard;
    platform::StandardStreams& streams;
    // Its display is flushed before each wait, so what is awaited is seen;
    // it is drawn again when the display changed under the program.
    Screen& screen;
    bool is_console = false;         // standard input is the console: keys come from the keyboard
    std::optional<InputKey> held{};  // given back by unread_key
    bool ended = false;              // redirected input has ended
    // The last byte taken was a carriage return, so a line feed right after
    // it belongs to that line end.
    bool after_carriage_return = false;
};

// The next key; nullopt when redirected input has ended, or for
// AlreadyWaiting when no key waits.
std::optional<InputKey> read_key(ConsoleInput& input, KeyRead read);

// The next read_key gives this key first.
void unread_key(ConsoleInput& input, InputKey key);

// Drops every key typed so far, one given back included.
void discard_typeahead(ConsoleInput& input);

// The pause after a page: waits for any key (with redirected input, one
// byte). At the end of redirected input it raises the program's normal end
// (raise_input_end), a failure to close the channel then reported at the
// caller; a break that came as a signal raises the break.
void pause_for_key(Console& console, CallSite caller = CallSite::here());

}  // namespace zolt::console
