// The PC's key table fed arbitrary terminal keys: it never crashes, never
// gives Ctrl-Break (code 0, scan 0: only Ctrl-C breaks), an ASCII character
// alone types itself, Alt with one is always an Alt combination (a scan code
// without a character), and only a character can be one code page 437 lacks.

#include <cstddef>
#include <cstdint>

#include "platform/linux/terminal/pc_keys.hpp"

using namespace zolt::platform;

namespace {

bool sound(const TerminalKey& key, const PcKey& pc) {
    if (pc.kind == PcKey::Kind::Untypeable) return key.name == KeyName::Character && key.character >= 128;
    if (pc.kind == PcKey::Kind::None) return key.name != KeyName::Character;
    if (pc.key.code == 0 && pc.key.scan == 0) return false;
    if (key.name != KeyName::Character || key.character >= 128) return true;
    if (key.modifiers & alt_modifier) return pc.key.code == 0 && pc.key.scan != 0;
    if (key.character >= 32 && key.character < 127) return pc.key.code == key.character && pc.key.scan == 0;
    return pc.key.scan != 0;  // a control character: the key that gives it
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each five bytes: the key's name, its modifiers and, for a character,
    // its code point (three bytes, least significant first).
    for (std::size_t i = 0; i + 5 <= size; i += 5) {
        TerminalKey key{static_cast<KeyName>(data[i] % key_name_count), static_cast<std::uint8_t>(data[i + 1] & 7), 0};
        if (key.name == KeyName::Character)
            key.character =
                data[i + 2] | static_cast<char32_t>(data[i + 3]) << 8 | static_cast<char32_t>(data[i + 4]) << 16;
        if (!sound(key, pc_key(key))) __builtin_trap();
    }
    return 0;
}
