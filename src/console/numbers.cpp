#include "console/numbers.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

#include "console/errors.hpp"

namespace zolt::console {

namespace {

bool ignored_in_number(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_exponent_letter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

// No text can hold enough digits to bring an exponent of this size back into range.
constexpr long long exponent_limit = 1'000'000'000'000LL;

}  // namespace

NumberReading read_number(std::string_view text) {
    NumberReading reading;
    // Walk the pattern over the significant characters only.
    std::size_t i = 0;
    auto peek = [&]() -> int {
        while (i < text.size() && ignored_in_number(text[i])) ++i;
        return i < text.size() ? static_cast<unsigned char>(text[i]) : -1;
    };
    auto take = [&] { reading.end = ++i; };

    bool negative = false;
    if (int c = peek(); c == '+' || c == '-') {
        negative = c == '-';
        take();
    }

    // The significant digits without leading zeros, and the power of ten of
    // the last of them, so the value is exactly digits x 10^power.
    std::string digits;
    long long power = 0;
    for (int c = peek(); is_digit(static_cast<char>(c)) || (c == '.' && !reading.point); c = peek()) {
        take();
        if (c == '.') {
            reading.point = true;
        } else {
            if (!digits.empty() || c != '0') digits += static_cast<char>(c);
            if (reading.point) {
                --power;
                ++reading.fraction_digits;
            }
        }
    }

    if (is_exponent_letter(static_cast<char>(peek()))) {
        reading.exponent = true;
        take();
        bool exponent_negative = false;
        if (int c = peek(); c == '+' || c == '-') {
            exponent_negative = c == '-';
            take();
        }
        long long exponent = 0;
        for (int c = peek(); is_digit(static_cast<char>(c)); c = peek()) {
            take();
            if (exponent < exponent_limit) exponent = exponent * 10 + (c - '0');
        }
        power += exponent_negative ? -exponent : exponent;
    }

    if (digits.empty()) return reading;
    // The C library reads an integer with an exponent correctly rounded, and
    // with no point it does not depend on the locale.
    const std::string normalised = digits + 'e' + std::to_string(power);
    const double magnitude = std::strtod(normalised.c_str(), nullptr);
    if (std::isinf(magnitude)) raise_error(error::overflow);  // underflow passes silently
    reading.value = negative ? -magnitude : magnitude;
    return reading;
}

double text_to_number(std::string_view text) { return read_number(text).value; }

std::int16_t nearest_integer(long double value) {
    if (!std::isfinite(value)) raise_error(error::overflow);
    // Independent of the rounding mode: the fraction v - floor(v) is exact.
    long double rounded = std::floor(value);
    const long double fraction = value - rounded;
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(rounded, 2.0L) != 0)) rounded += 1;
    if (rounded < -32768 || rounded > 32767) raise_error(error::overflow);
    return static_cast<std::int16_t>(rounded);
}

}  // namespace zolt::console
