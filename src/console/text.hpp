#pragma once
// Texts and the value and text operations: number texts, runs of blanks and
// characters, length, concatenation, lower-casing, equality, substrings and
// the system date as text. Every failure is raised, never returned.

#include <cstdint>
#include <string>
#include <string_view>

namespace zolt::platform {
struct Clock;
}

namespace zolt::console {

// A byte string of 0 to 32767 characters; codes 0 to 255, never converted.
using Text = std::string;

inline constexpr std::size_t max_text_length = 32767;

Text integer_to_text(std::int16_t value);
Text single_to_text(float value);
Text blank_text(int count);
Text repeat_character(int count, std::string_view pattern);
Text character_text(int code);
std::int16_t text_length(std::string_view text);
Text concatenate(std::string_view a, std::string_view b);
Text lower_case(std::string_view text);
// a to z become A to Z; every other byte stays.
inline char upper_case(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool texts_equal(std::string_view a, std::string_view b);
// "MM-DD-YYYY" from the host's local date, read anew on every call.
Text system_date_text(platform::Clock& clock);
Text substring(std::string_view text, int start, int count);

}  // namespace zolt::console
