/*
 * Checks the console's text operations on byte strings: making a character, joining, lowering
 * case, comparing, cutting out a part and formatting the date. Texts may hold any byte, zero
 * included, and at most 32767 of them. Successful results are tested directly, while input that
 * must be refused goes through one parameterized test that expects the same error code for each
 * case.
 */
#include "console/text.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/errors.hpp"
#include "support/raised.hpp"
#include "support/scripted_host.hpp"

namespace zolt::console {
namespace {

using testing::raised_code;

TEST(CharacterText, EveryCodeGivesItsByte) {
    for (int code = 0; code <= 255; ++code) {
        const Text text = character_text(code);
        ASSERT_EQ(text.size(), 1u);
        // The cast keeps codes 128 to 255 positive where char is signed; without it they would
        // compare as negative numbers.
        EXPECT_EQ(static_cast<unsigned char>(text[0]), code);
    }
    EXPECT_EQ(character_text(12), "\f");
}

TEST(Concatenation, UpToTheLimit) {
    EXPECT_EQ(concatenate("Feburary", " 2024"), "Feburary 2024");
    EXPECT_EQ(concatenate("", ""), "");
    // The lengths are given explicitly because a plain literal would stop at the zero byte.
    // Joining must carry that byte through.
    EXPECT_EQ(concatenate(std::string("a\0b", 3), "c"), std::string("a\0bc", 4));
    // 32766 + 1 gives exactly 32767, the longest result allowed. The failure cases below go one
    // byte further.
    const Text longest = concatenate(std::string(32766, 'a'), "b");
    EXPECT_EQ(longest.size(), 32767u);
}

TEST(LowerCase, OnlyCapitalLettersChange) {
    std::string every_byte;
    // Bytes are appended in code order, so the index into the lowered text is also the original
    // code.
    for (int code = 0; code <= 255; ++code) every_byte += static_cast<char>(code);
    const Text lowered = lower_case(every_byte);
    ASSERT_EQ(lowered.size(), 256u);
    for (int code = 0; code <= 255; ++code) {
        // Only A to Z move, by the ASCII distance of 32. Bytes above 127 stay as they are,
        // including those that are accented capitals in some character sets.
        const int expected = code >= 'A' && code <= 'Z' ? code + 32 : code;
        EXPECT_EQ(static_cast<unsigned char>(lowered[static_cast<std::size_t>(code)]), expected) << code;
    }
    EXPECT_EQ(lower_case(""), "");
    EXPECT_EQ(lower_case(" D "), " d ");
}

TEST(TextsEqual, ExactBytesAndLength) {
    EXPECT_TRUE(texts_equal("d", "d"));
    EXPECT_TRUE(texts_equal("", ""));
    EXPECT_FALSE(texts_equal("d", "d "));
    EXPECT_FALSE(texts_equal("d", "D"));
    EXPECT_FALSE(texts_equal("", " "));
    // The zero byte counts towards the length, so a comparison that stopped at it would wrongly
    // call these equal.
    EXPECT_FALSE(texts_equal(std::string_view("a\0", 2), "a"));
}

TEST(SystemDateText, MonthDayYearWithLeadingZeros) {
    testing::ScriptedClock clock;
    clock.date = {2024, 3, 5};
    EXPECT_EQ(system_date_text(clock), "03-05-2024");
    clock.date = {2024, 12, 14};
    EXPECT_EQ(system_date_text(clock), "12-14-2024");
    clock.date = {2000, 1, 1};
    EXPECT_EQ(system_date_text(clock), "01-01-2000");
    // Read anew on every call.
    clock.date = {2000, 1, 2};
    EXPECT_EQ(system_date_text(clock), "01-02-2000");
}

// A part that runs past the end is cut short and not refused: from position 9 of these 10
// characters, a count of 5 gives just 24. A start beyond the end, such as 11, gives an empty text.
TEST(Substring, PositionsFromOne) {
    const Text date = "12-14-2024";
    EXPECT_EQ(substring(date, 1, 2), "12");
    EXPECT_EQ(substring(date, 4, 2), "14");
    EXPECT_EQ(substring(date, 9, 5), "24");
    EXPECT_EQ(substring(date, 10, 1), "4");
    EXPECT_EQ(substring(date, 11, 1), "");
    EXPECT_EQ(substring(date, 1000, 3), "");
    EXPECT_EQ(substring(date, 3, 0), "");
    EXPECT_EQ(substring(date, 1, 32767), date);
    EXPECT_EQ(substring("", 1, 1), "");
}

// The operation is stored as a function so that it runs inside the test, where raised_code can
// catch its error, and not while the cases are being listed.
struct FailureCase {
    const char* name;
    std::function<void()> operation;
};

class TextFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(TextFailure, IsIllegalFunctionCall) {
    EXPECT_EQ(raised_code(GetParam().operation), error::illegal_function_call);
}

// The last case joins two texts well below the limit whose sum, 16384 + 16384 = 32768, is one too
// long. The closing lambda turns each case's name into part of the test name, so names must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Operations, TextFailure,
    ::testing::Values(FailureCase{"CharacterBelowZero", [] { character_text(-1); }},
                      FailureCase{"CharacterAbove255", [] { character_text(256); }},
                      FailureCase{"SubstringStartZero", [] { substring("abc", 0, 1); }},
                      FailureCase{"SubstringNegativeCount", [] { substring("abc", 1, -1); }},
                      FailureCase{"ConcatenateOverLimit", [] { concatenate(std::string(32767, 'a'), "b"); }},
                      FailureCase{"ConcatenateTwoHalves",
                                  [] { concatenate(std::string(16384, 'a'), std::string(16384, 'b')); }}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace zolt::console
