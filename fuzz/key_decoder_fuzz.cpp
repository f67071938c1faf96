// The terminal key decoder fed arbitrary bytes at arbitrary times: it never
// crashes, every key it gives is a PC key, and a quiet spell always brings it
// back to rest.

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/linux/terminal/key_decoder.hpp"

using namespace zolt::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KeyDecoder decoder;
    KeyEvents events;
    std::chrono::milliseconds now{0};
    // Each input byte pair: a byte and the time since the previous one; byte
    // 0xFF with a high time doubles as a cursor request toggle.
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        now += std::chrono::milliseconds(data[i + 1] % 64);
        if (data[i + 1] >= 0xF0) decoder.report_requested = !decoder.report_requested;
        decode_silence(decoder, now, events);
        decode_byte(decoder, data[i], now, events);
    }
    if (auto deadline = decoder_deadline(decoder)) {
        decode_silence(decoder, *deadline, events);
        if (decoder_deadline(decoder)) __builtin_trap();  // still waiting after its deadline
    }
    // No terminal key is Ctrl-Break (code 0, scan 0): only Ctrl-C breaks.
    for (const KeyEvent& event : events)
        if (event.kind == KeyEvent::Kind::Key && event.key.code == 0 && event.key.scan == 0) __builtin_trap();
    return 0;
}
