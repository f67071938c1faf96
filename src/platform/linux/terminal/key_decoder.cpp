/*
 * Bytes and lapses of time go to the parser, whose inputs are then translated in order and
 * appended to the caller's events. What is pending between calls lives in the KeyDecoder, so after
 * feeding bytes the caller waits until decoder_deadline and then calls decode_silence, without
 * which a lone Esc would stay pending.
 */
#include "platform/linux/terminal/key_decoder.hpp"

#include "platform/linux/terminal/pc_keys.hpp"

namespace zolt::platform {

namespace {

// The parser's keys as PC keys, its answers as they are.
void append_events(const TerminalInputs& inputs, KeyEvents& out) {
    for (const TerminalInput& input : inputs) {
        switch (input.kind) {
            case TerminalInput::Kind::Key: {
                const PcKey key = pc_key(input.key);
                // A key of any other kind gives no event at all.
                if (key.kind == PcKey::Kind::Key)
                    out.push_back({KeyEvent::Kind::Key, key.key});
                else if (key.kind == PcKey::Kind::Untypeable)
                    out.push_back({KeyEvent::Kind::Unmappable});
                break;
            }
            case TerminalInput::Kind::CursorReport:
                out.push_back({KeyEvent::Kind::CursorReport, {}, input.report});
                break;
            case TerminalInput::Kind::ModeReport:
                out.push_back({KeyEvent::Kind::ModeReport, {}, {0, 0}, input.number, input.value});
                break;
            case TerminalInput::Kind::CursorStyle:
                out.push_back({KeyEvent::Kind::CursorStyle, {}, {0, 0}, 0, input.value});
                break;
        }
    }
}

}  // namespace

void decode_byte(KeyDecoder& decoder, std::uint8_t byte, std::chrono::milliseconds now, KeyEvents& out) {
    // One byte can complete two inputs: after Esc Esc, an 'a' gives Alt-Esc and then 'a'.
    TerminalInputs inputs;
    parse_byte(decoder, byte, now, inputs);
    append_events(inputs, out);
}

void decode_silence(KeyDecoder& decoder, std::chrono::milliseconds now, KeyEvents& out) {
    TerminalInputs inputs;
    // Called before the deadline, this adds nothing and leaves the sequence pending.
    parse_silence(decoder, now, inputs);
    append_events(inputs, out);
}

std::optional<std::chrono::milliseconds> decoder_deadline(const KeyDecoder& decoder) {
    return parser_deadline(decoder);
}

void reset_decoder(KeyDecoder& decoder) { reset_parser(decoder); }

}  // namespace zolt::platform
