#pragma once
// Reading a number from a text and rounding to a 16-bit integer.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zolt::console {

// A number read from the start of a text, and what its type mark needs to
// know of its form.
struct NumberReading {
    double value = 0;
    bool point = false;
    bool exponent = false;
    int fraction_digits = 0;
    std::size_t end = 0;  // just past the number's last character

    bool whole() const { return !point && !exponent; }
};

// The number at the start of the text (blanks, tabs, line feeds and carriage
// returns anywhere ignored; sign, digits, one point, exponent E or D); 0
// without digits. Raises Overflow beyond the range of a double.
NumberReading read_number(std::string_view text);

// The value of read_number.
double text_to_number(std::string_view text);

// Round to nearest, a tie to the even neighbour; raises Overflow outside
// -32768..32767 and for a value that is not a number or infinite.
std::int16_t nearest_integer(long double value);

}  // namespace zolt::console
