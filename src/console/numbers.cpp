#include "console/numbers.hpp"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "console/errors.hpp"

namespace zolt::console {

namespace {

bool ignored_in_number(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_exponent_letter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

// No text can hold enough digits to bring an exponent of this size back into range.
constexpr long long exponent_limit = 1'000'000'000'000LL;

// The significant characters of a text, one at a time; `end` is just past
// the last one taken.
struct Scan {
    std::string_view text;
    std::size_t next = 0;
    std::size_t end = 0;

    // The next significant character, -1 at the end of the text.
    int peek() {
        while (next < text.size() && ignored_in_number(text[next])) ++next;
        return next < text.size() ? static_cast<unsigned char>(text[next]) : -1;
    }
    void take() { end = ++next; }
};

// An optional sign; true for a minus.
bool read_sign(Scan& scan) {
    const int c = scan.peek();
    if (c != '+' && c != '-') return false;
    scan.take();
    return c == '-';
}

// The significant digits without leading zeros, and the power of ten of the
// last of them, so the value is exactly digits x 10^power.
struct Mantissa {
    std::string digits;
    long long power = 0;
};

// The digits with at most one point among them.
Mantissa read_mantissa(Scan& scan, NumberReading& reading) {
    Mantissa mantissa;
    for (int c = scan.peek(); is_digit(static_cast<char>(c)) || (c == '.' && !reading.point); c = scan.peek()) {
        scan.take();
        if (c == '.') {
            reading.point = true;
            continue;
        }
        if (!mantissa.digits.empty() || c != '0') mantissa.digits += static_cast<char>(c);
        if (reading.point) {
            --mantissa.power;
            ++reading.fraction_digits;
        }
    }
    return mantissa;
}

// The signed exponent after its letter; its digits beyond any range that
// matters are read but no longer counted.
long long read_exponent(Scan& scan) {
    const bool negative = read_sign(scan);
    long long exponent = 0;
    for (int c = scan.peek(); is_digit(static_cast<char>(c)); c = scan.peek()) {
        scan.take();
        if (exponent < exponent_limit) exponent = exponent * 10 + (c - '0');
    }
    return negative ? -exponent : exponent;
}

// Every power of ten a double holds exactly.
constexpr std::array<double, 23> exact_powers_of_ten{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// The quotient and product below are rounded once, to a double, only when
// the compiler computes in doubles.
static_assert(FLT_EVAL_METHOD == 0);
// Up to this many digits the integer they form is exact in a double.
constexpr std::size_t exact_digits = 15;

// digits x 10^power when both factors are exact doubles: then one
// multiplication or division rounds once, as a correctly rounded reading
// must. Most numbers (every one the data lines hold) are of this kind.
std::optional<double> exact_magnitude(const Mantissa& mantissa) {
    const long long power = mantissa.power;
    const long long max_power = static_cast<long long>(exact_powers_of_ten.size()) - 1;
    if (mantissa.digits.size() > exact_digits || power < -max_power || power > max_power) return std::nullopt;
    std::uint64_t integer = 0;
    for (const char digit : mantissa.digits) integer = integer * 10 + static_cast<std::uint64_t>(digit - '0');
    const double factor = exact_powers_of_ten[static_cast<std::size_t>(power < 0 ? -power : power)];
    return power < 0 ? static_cast<double>(integer) / factor : static_cast<double>(integer) * factor;
}

// digits x 10^power as a double; raises Overflow beyond its range.
double magnitude_of(const Mantissa& mantissa) {
    if (const std::optional<double> exact = exact_magnitude(mantissa)) return *exact;
    // The C library reads an integer with an exponent correctly rounded, and
    // with no point it does not depend on the locale.
    const std::string normalised = mantissa.digits + 'e' + std::to_string(mantissa.power);
    const double magnitude = std::strtod(normalised.c_str(), nullptr);
    if (std::isinf(magnitude)) raise_error(error::overflow);  // underflow passes silently
    return magnitude;
}

}  // namespace

NumberReading read_number(std::string_view text) {
    NumberReading reading;
    Scan scan{text};
    const bool negative = read_sign(scan);
    Mantissa mantissa = read_mantissa(scan, reading);
    if (is_exponent_letter(static_cast<char>(scan.peek()))) {
        reading.exponent = true;
        scan.take();
        mantissa.power += read_exponent(scan);
    }
    reading.end = scan.end;
    if (mantissa.digits.empty()) return reading;
    const double magnitude = magnitude_of(mantissa);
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
