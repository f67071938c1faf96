#pragma once
// The terminal's keys as the PC's keys: the character code and scan code the
// PC's keyboard (its US layout, the enhanced keyboard's codes) gives for the
// same key with the same modifiers, characters beyond ASCII in code page 437.
// The keypad's application-mode digits are its navigation keys, as on the PC
// with NumLock off: a terminal sends the digits themselves with NumLock on.

#include "platform/host.hpp"
#include "platform/linux/terminal/terminal_key.hpp"

namespace zolt::platform {

struct PcKey {
    enum class Kind {
        Key,         // a PC key
        Untypeable,  // a character code page 437 lacks
        None,        // the PC gives no key (the keypad's 5 without NumLock)
    };
    Kind kind = Kind::Key;
    Key key{};
    friend bool operator==(const PcKey&, const PcKey&) = default;
};

PcKey pc_key(const TerminalKey& key);

}  // namespace zolt::platform
