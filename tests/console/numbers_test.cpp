/*
 * Checks the two conversions behind numeric input: text_to_number, which reads a double from the
 * start of a text, and nearest_integer, which rounds a long double to a 16-bit signed integer.
 * Tables of cases give the expected results, and a pseudo-random run compares the reading with
 * strtod. Errors are tested apart from the values: both functions raise overflow when a result
 * does not fit. Comparisons are exact, with no tolerance, so a result one step off fails.
 */
#include "console/numbers.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "console/errors.hpp"
#include "support/raised.hpp"

namespace zolt::console {
namespace {

using testing::raised_code;

struct ReadingCase {
    std::string text;
    double value;
};

class TextToNumber : public ::testing::TestWithParam<ReadingCase> {};

// Exact comparison: the reading is correctly rounded.
TEST_P(TextToNumber, ReadsTheNumberAtTheStart) { EXPECT_EQ(text_to_number(GetParam().text), GetParam().value); }

// Reading stops at the first character that cannot go on with the number and keeps what came
// before: "1.2.3" gives 1.2, "12-14-2024" gives 12, and "--5" gives 0 as no digit was reached.
// Blanks, tabs and line ends are skipped even inside the number or its exponent. An exponent
// without digits counts as none. A zero stays zero under a huge exponent, and leading zeros in an
// exponent add nothing to its size.
INSTANTIATE_TEST_SUITE_P(
    Patterns, TextToNumber,
    ::testing::Values(
        ReadingCase{"03", 3}, ReadingCase{"05", 5}, ReadingCase{"12", 12}, ReadingCase{"3x", 3}, ReadingCase{"", 0},
        ReadingCase{"abc", 0}, ReadingCase{"-", 0}, ReadingCase{".", 0}, ReadingCase{"+7", 7}, ReadingCase{"-7", -7},
        ReadingCase{"1 2", 12}, ReadingCase{" \t\r\n- 1 2 . 5 ", -12.5}, ReadingCase{"1.2.3", 1.2},
        ReadingCase{"--5", 0}, ReadingCase{"+-5", 0}, ReadingCase{".5", 0.5}, ReadingCase{"007.50", 7.5},
        ReadingCase{"2.024E3", 2024}, ReadingCase{"2024D0", 2024}, ReadingCase{"2024d+0", 2024},
        ReadingCase{"2024e", 2024}, ReadingCase{"2024e+", 2024}, ReadingCase{"2024E-", 2024}, ReadingCase{"1e-2", 0.01},
        ReadingCase{"25E-1", 2.5}, ReadingCase{"1 E 2", 100}, ReadingCase{"1e2e3", 100}, ReadingCase{"1e2.5", 100},
        ReadingCase{"e5", 0}, ReadingCase{"0e999999", 0}, ReadingCase{"1e+0003", 1000},
        ReadingCase{"1e00000000000000000000000001", 10}, ReadingCase{"12-14-2024", 12}, ReadingCase{"4-", 4}));

// The long decimal of 33 digits lies above DBL_MAX, but by less than half a step, so it rounds
// down and must not overflow. In the padded cases neither part can be judged alone: 1 at the 401st
// decimal place is 1e-401, and the exponent 401 brings it back to 1.
INSTANTIATE_TEST_SUITE_P(
    CorrectRounding, TextToNumber,
    ::testing::Values(ReadingCase{"0.1", 0.1}, ReadingCase{"0.3", 0.3}, ReadingCase{"123.456", 123.456},
                      ReadingCase{"123456789012345678901234567890", 123456789012345678901234567890.0},
                      // 2 to the 53rd plus one lies halfway: ties to even, and any tail beyond decides upwards.
                      ReadingCase{"9007199254740993", 9007199254740992.0},
                      ReadingCase{"9007199254740993.00000000000000000001", 9007199254740994.0},
                      ReadingCase{"1.7976931348623157e308", DBL_MAX},
                      ReadingCase{"179769313486231580793728971405301e276", DBL_MAX},
                      ReadingCase{"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
                      ReadingCase{"2.2250738585072014E-308", DBL_MIN},
                      // Underflow passes silently.
                      ReadingCase{"1e-400", 0}, ReadingCase{"-1e-400", -0.0},
                      // Digits and exponent balance each other.
                      ReadingCase{"0." + std::string(400, '0') + "1e401", 1},
                      ReadingCase{"1" + std::string(400, '0') + "e-400", 1}));

// Up to 15 digits and a power of ten up to 22 the reading multiplies or
// divides two exact doubles; beyond that the C library reads it. Both give
// the same correctly rounded double, here and just past either limit.
INSTANTIATE_TEST_SUITE_P(ExactFactors, TextToNumber,
                         ::testing::Values(ReadingCase{"999999999999999e22", 999999999999999e22},
                                           ReadingCase{"999999999999999e-22", 999999999999999e-22},
                                           ReadingCase{"9999999999999999e22", 9999999999999999e22},
                                           ReadingCase{"999999999999999e23", 999999999999999e23},
                                           ReadingCase{"999999999999999e-23", 999999999999999e-23},
                                           ReadingCase{"1e22", 1e22}, ReadingCase{"1e23", 1e23},
                                           ReadingCase{"1e-22", 1e-22}, ReadingCase{"1e-23", 1e-23},
                                           ReadingCase{"0.000123e2", 0.0123}, ReadingCase{"-00012.3400e-1", -1.234},
                                           ReadingCase{"31", 31}, ReadingCase{"28.", 28}));

// Against the C library's reading of the same digits and power, on both
// sides of either limit: up to 18 digits, powers of ten from -30 to 30.
TEST(TextToNumberExactFactors, AgreesWithTheCLibrary) {
    // A fixed seed, used with plain remainders instead of a library distribution, gives the same
    // cases on every run and with every standard library.
    std::mt19937_64 random(20240214);
    for (int i = 0; i < 20000; ++i) {
        const int digits = static_cast<int>(random() % 18) + 1;
        std::string number;
        // Leading zeros may be drawn, so a number can have fewer significant digits than `digits`.
        for (int d = 0; d < digits; ++d) number += static_cast<char>('0' + random() % 10);
        // The remainder is unsigned, so it is cast before 30 is taken away: 0 becomes -30 and 60
        // becomes 30.
        const int power = static_cast<int>(random() % 61) - 30;
        const std::string text = number + "e" + std::to_string(power);
        // The text has no decimal point, so strtod's reading of it does not depend on the locale.
        // The assertion ends the run at the first mismatch and prints the text.
        ASSERT_EQ(text_to_number(text), std::strtod(text.c_str(), nullptr)) << text;
    }
}

TEST(TextToNumberOverflow, BeyondTheRangeOfADouble) {
    // The limit holds for either sign and however the size comes about: 1.8e308 is only just too
    // large, the D case has an exponent of 20 digits that would not fit an int itself, and the
    // last has no exponent, only 309 zeros.
    for (const std::string& number : {std::string("1e309"), std::string("-1e309"), std::string("1.8e308"),
                                      std::string("1D99999999999999999999"), "1" + std::string(309, '0')})
        EXPECT_EQ(raised_code([&] { text_to_number(number); }), error::overflow) << number;
}

struct RoundingCase {
    long double value;
    int rounded;
};

class NearestInteger : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(NearestInteger, RoundsHalfToEven) { EXPECT_EQ(nearest_integer(GetParam().value), GetParam().rounded); }

// Halves go to the even neighbour on both sides of zero: 28.5 gives 28, 29.5 gives 30, -1.5 gives
// -2. The value just below 0.5 catches rounding done by adding 0.5 and cutting, since in double
// that sum comes to 1. At the lower limit -32768.5 still passes, because its even neighbour is
// -32768.
INSTANTIATE_TEST_SUITE_P(
    Values, NearestInteger,
    ::testing::Values(RoundingCase{28.5L, 28}, RoundingCase{29.5L, 30}, RoundingCase{30.5L, 30}, RoundingCase{31, 31},
                      RoundingCase{2.5L, 2}, RoundingCase{-0.5L, 0}, RoundingCase{-1.5L, -2}, RoundingCase{-2.5L, -2},
                      RoundingCase{0.5L, 0}, RoundingCase{1.5L, 2}, RoundingCase{0.49999999999999994L, 0},
                      RoundingCase{0.5000000000000001L, 1}, RoundingCase{-0.0L, 0}, RoundingCase{1898.5L, 1898},
                      RoundingCase{1899.5L, 1900}, RoundingCase{2030.5L, 2030}, RoundingCase{2031.5L, 2032},
                      RoundingCase{32767.4L, 32767}, RoundingCase{-32768.5L, -32768}, RoundingCase{-32767.5L, -32768},
                      RoundingCase{32766.5L, 32766}, RoundingCase{32767, 32767}, RoundingCase{-32768, -32768}));

TEST(NearestIntegerOverflow, OutsideTheIntegerRange) {
    // The limits are not symmetric: 32767.5 rounds to the even 32768 and overflows, while below it
    // takes slightly more than the half, as in -32768.50001. A NaN compares false with everything,
    // so a check that only asks whether the value is too large or too small would let it through.
    for (long double value :
         {32767.5L, 32768.0L, -32768.50001L, -32769.0L, 1e10L, -1e300L, std::numeric_limits<long double>::max(),
          std::numeric_limits<long double>::infinity(), -std::numeric_limits<long double>::infinity(),
          std::numeric_limits<long double>::quiet_NaN()})
        EXPECT_EQ(raised_code([&] { nearest_integer(value); }), error::overflow) << static_cast<double>(value);
}

}  // namespace
}  // namespace zolt::console
