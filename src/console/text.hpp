#pragma once
// Texts and the text operations the dialogue uses: a character as a text,
// concatenation, lower-casing, equality, substrings and the system date as
// text. Every failure is raised, never returned.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/errors.hpp"

namespace zolt::platform {
struct Clock;
}

namespace zolt::console {

// A byte string of 0 to 32767 characters; codes 0 to 255, never converted.
using Text = std::string;

inline constexpr std::size_t max_text_length = 32767;

Text character_text(int code);
// A result longer than a text can be is reported at the caller (see
// reported_at).
Text concatenate(std::string_view a, std::string_view b, CallSite caller = CallSite::here());
Text lower_case(std::string_view text);
// a to z become A to Z; every other byte stays.
inline char upper_case(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool texts_equal(std::string_view a, std::string_view b);
// "MM-DD-YYYY" from the host's local date, read anew on every call.
Text system_date_text(platform::Clock& clock);
Text substring(std::string_view text, int start, int count);

}  // namespace zolt::console
