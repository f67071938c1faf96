/*
 * Prepares program output for comparison and display by masking address digits and by spelling out
 * control and non-ASCII bytes.
 */
#include "support/output_text.hpp"

#include <cstdio>
#include <regex>

namespace zolt::testing {

std::string mask_addresses(const std::string& text) {
    static const std::regex address(" at address [0-9A-F]{4}:[0-9A-F]{4}");
    return std::regex_replace(text, address, " at address XXXX:XXXX");
}

std::string escaped(std::string_view bytes) {
    std::string text;
    for (const char byte : bytes) {
        // Where char is signed, byte 0xE9 is negative; the cast makes it 233, so it prints as
        // \xE9.
        const auto c = static_cast<unsigned char>(byte);
        switch (c) {
            case '\r': text += "\\r"; break;
            case '\n': text += "\\n"; break;
            case '\f': text += "\\f"; break;
            // Escaping the backslash keeps a literal backslash and n distinct from a real line
            // end.
            case '\\': text += "\\\\"; break;
            case '"': text += "\\\""; break;
            default:
                if (c < 32 || c >= 127) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02X", c);
                    text += hex;
                } else {
                    text += byte;
                }
        }
    }
    return text;
}

}  // namespace zolt::testing
