#pragma once
// Reading a number from a text and rounding to a 16-bit integer.

#include <cstdint>
#include <string_view>

namespace zolt::console {

// The value of the number at the start of the text (blanks anywhere ignored,
// sign, digits, one point, exponent E or D); 0 without digits. Raises Overflow
// beyond the range of a double.
double text_to_number(std::string_view text);

// Round to nearest, a tie to the even neighbour; raises Overflow outside
// -32768..32767 and for a value that is not a number or infinite.
std::int16_t nearest_integer(long double value);

}  // namespace zolt::console
