// The terminal key parser fed arbitrary bytes at arbitrary times: it never
// crashes, every key it gives is one a terminal can send (a key name it
// knows, modifiers it knows, a Unicode character for a character key only,
// and Shift and Ctrl only on named keys, since a character holds them), and
// a quiet spell always brings it back to rest.

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/linux/terminal/key_parser.hpp"

using namespace zolt::platform;

namespace {

bool well_formed(const TerminalKey& key) {
    if (static_cast<int>(key.name) >= key_name_count || (key.modifiers & ~7) != 0) return false;
    if (key.name != KeyName::Character) return key.character == 0;
    const char32_t c = key.character;
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    // Alt only with an ASCII character: Esc before any other is a lone Esc.
    return key.modifiers == 0 || (key.modifiers == alt_modifier && c < 128);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KeyParser parser;
    TerminalInputs inputs;
    std::chrono::milliseconds now{0};
    // Each input byte pair: a byte and the time since the previous one; a
    // high time doubles as a toggle of the cursor request (0xF0 and up) or
    // the cursor style question (0xE0 to 0xEF).
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const std::uint8_t time = data[i + 1];
        now += std::chrono::milliseconds(time % 64);
        if (time >= 0xF0) parser.report_requested = !parser.report_requested;
        if (time >= 0xE0 && time < 0xF0) parser.style_requested = !parser.style_requested;
        parse_silence(parser, now, inputs);
        parse_byte(parser, data[i], now, inputs);
    }
    if (auto deadline = parser_deadline(parser)) {
        parse_silence(parser, *deadline, inputs);
        if (parser_deadline(parser)) __builtin_trap();  // still waiting after its deadline
    }
    for (const TerminalInput& input : inputs)
        if (input.kind == TerminalInput::Kind::Key && !well_formed(input.key)) __builtin_trap();
    return 0;
}
