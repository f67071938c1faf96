#include "console/text.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <limits>
#include <string>

#include "console/errors.hpp"
#include "support/raised.hpp"
#include "support/scripted_host.hpp"

namespace zolt::console {
namespace {

using testing::raised_code;

struct SingleCase {
    float value;
    const char* text;
};

class SingleToText : public ::testing::TestWithParam<SingleCase> {};

TEST_P(SingleToText, GivesTheNumberText) { EXPECT_EQ(single_to_text(GetParam().value), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Examples, SingleToText,
                         ::testing::Values(SingleCase{1, " 1"}, SingleCase{31, " 31"}, SingleCase{0, " 0"},
                                           SingleCase{-2.5f, "-2.5"}, SingleCase{0.5f, " .5"},
                                           SingleCase{2.0f / 3.0f, " .6666667"}, SingleCase{123.456f, " 123.456"},
                                           SingleCase{1e6f, " 1000000"}, SingleCase{1e7f, " 1E+07"},
                                           SingleCase{1e-7f, " .0000001"}, SingleCase{1e-8f, " 1E-08"},
                                           SingleCase{5, " 5"}, SingleCase{15, " 15"}));

// The day numbers of the pages: one blank and one or two digits.
INSTANTIATE_TEST_SUITE_P(DayNumbers, SingleToText,
                         ::testing::Values(SingleCase{9, " 9"}, SingleCase{10, " 10"}, SingleCase{28, " 28"},
                                           SingleCase{29, " 29"}, SingleCase{30, " 30"}));

INSTANTIATE_TEST_SUITE_P(
    FormBoundaries, SingleToText,
    ::testing::Values(
        // Largest magnitudes of the fixed form, and the first of the exponent form.
        SingleCase{9999999, " 9999999"}, SingleCase{1234567, " 1234567"}, SingleCase{12345678, " 1.234568E+07"},
        SingleCase{11000000, " 1.1E+07"}, SingleCase{99999992, " 9.999999E+07"}, SingleCase{16777215, " 1.677722E+07"},
        SingleCase{1e10f, " 1E+10"}, SingleCase{100, " 100"}, SingleCase{-1e6f, "-1000000"},
        SingleCase{-1e7f, "-1E+07"},
        // Small magnitudes: the power of the last digit decides, not the first.
        SingleCase{0.1f, " .1"}, SingleCase{0.3f, " .3"}, SingleCase{0.1234567f, " .1234567"},
        SingleCase{0.01234567f, " 1.234567E-02"}, SingleCase{1.2e-6f, " .0000012"}, SingleCase{1.5e-7f, " 1.5E-07"},
        SingleCase{-1e-7f, "-.0000001"}, SingleCase{1e-10f, " 1E-10"},
        // A point inside the digits.
        SingleCase{123456.7f, " 123456.7"}, SingleCase{-0.25f, "-.25"}, SingleCase{1.5f, " 1.5"},
        // The extremes of a single.
        SingleCase{FLT_MAX, " 3.402823E+38"}, SingleCase{std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
        SingleCase{-FLT_MAX, "-3.402823E+38"}));

INSTANTIATE_TEST_SUITE_P(RoundingCarries, SingleToText,
                         ::testing::Values(
                             // 9999999.5 is stored as ten to the 7th.
                             SingleCase{9999999.5f, " 1E+07"},
                             // 999999.96875 exactly: the eighth digit 6 carries through every nine.
                             SingleCase{999999.96875f, " 1000000"},
                             // 1234567.5 exactly: an eighth digit 5 rounds up.
                             SingleCase{1234567.5f, " 1234568"},
                             // 16777216: eighth digit 6.
                             SingleCase{16777216, " 1.677722E+07"},
                             // Ten to the -6th is stored as 9.99999997e-07: the carry makes it a single 1.
                             SingleCase{1e-6f, " .000001"},
                             // A negative value rounds its magnitude the same way.
                             SingleCase{-2.0f / 3.0f, "-.6666667"}));

TEST(SingleToTextSign, NegativeZeroGetsTheBlank) { EXPECT_EQ(single_to_text(-0.0f), " 0"); }

TEST(SingleToTextSign, InfinityAndNaNAreOverflow) {
    EXPECT_EQ(raised_code([] { single_to_text(std::numeric_limits<float>::infinity()); }), error::overflow);
    EXPECT_EQ(raised_code([] { single_to_text(-std::numeric_limits<float>::infinity()); }), error::overflow);
    EXPECT_EQ(raised_code([] { single_to_text(std::numeric_limits<float>::quiet_NaN()); }), error::overflow);
}

TEST(IntegerToText, SignPositionThenDigits) {
    EXPECT_EQ(integer_to_text(0), " 0");
    EXPECT_EQ(integer_to_text(2024), " 2024");
    EXPECT_EQ(integer_to_text(2031), " 2031");
    EXPECT_EQ(integer_to_text(-7), "-7");
    EXPECT_EQ(integer_to_text(32767), " 32767");
    EXPECT_EQ(integer_to_text(-32768), "-32768");
    for (int year = 1899; year <= 2031; ++year)
        EXPECT_EQ(integer_to_text(static_cast<std::int16_t>(year)), " " + std::to_string(year));
}

TEST(Runs, BlanksAndRepeatedCharacters) {
    EXPECT_EQ(blank_text(0), "");
    EXPECT_EQ(blank_text(3), "   ");
    EXPECT_EQ(blank_text(32767).size(), 32767u);
    EXPECT_EQ(repeat_character(0, "-"), "");
    EXPECT_EQ(repeat_character(71, "-"), std::string(71, '-'));
    EXPECT_EQ(repeat_character(3, "xy"), "xxx");
    EXPECT_EQ(repeat_character(2, std::string_view("\0z", 2)), std::string(2, '\0'));
}

TEST(CharacterText, EveryCodeGivesItsByte) {
    for (int code = 0; code <= 255; ++code) {
        const Text text = character_text(code);
        ASSERT_EQ(text.size(), 1u);
        EXPECT_EQ(static_cast<unsigned char>(text[0]), code);
    }
    EXPECT_EQ(character_text(12), "\f");
}

TEST(LengthAndConcatenation, UpToTheLimit) {
    EXPECT_EQ(text_length(""), 0);
    EXPECT_EQ(text_length(" January"), 8);
    EXPECT_EQ(concatenate("Feburary", " 2024"), "Feburary 2024");
    EXPECT_EQ(concatenate("", ""), "");
    EXPECT_EQ(concatenate(std::string("a\0b", 3), "c"), std::string("a\0bc", 4));
    const Text longest = concatenate(std::string(32766, 'a'), "b");
    EXPECT_EQ(longest.size(), 32767u);
    EXPECT_EQ(text_length(longest), 32767);
}

TEST(LowerCase, OnlyCapitalLettersChange) {
    std::string every_byte;
    for (int code = 0; code <= 255; ++code) every_byte += static_cast<char>(code);
    const Text lowered = lower_case(every_byte);
    ASSERT_EQ(lowered.size(), 256u);
    for (int code = 0; code <= 255; ++code) {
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

struct FailureCase {
    const char* name;
    std::function<void()> operation;
};

class TextFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(TextFailure, IsIllegalFunctionCall) {
    EXPECT_EQ(raised_code(GetParam().operation), error::illegal_function_call);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, TextFailure,
    ::testing::Values(FailureCase{"BlankTextNegative", [] { blank_text(-1); }},
                      FailureCase{"BlankTextBeyondAnyText", [] { blank_text(32768); }},
                      FailureCase{"RepeatNegative", [] { repeat_character(-1, "-"); }},
                      FailureCase{"RepeatEmptyPattern", [] { repeat_character(5, ""); }},
                      FailureCase{"RepeatEmptyPatternCountZero", [] { repeat_character(0, ""); }},
                      FailureCase{"RepeatEmptyPatternNegative", [] { repeat_character(-1, ""); }},
                      FailureCase{"CharacterBelowZero", [] { character_text(-1); }},
                      FailureCase{"CharacterAbove255", [] { character_text(256); }},
                      FailureCase{"SubstringStartZero", [] { substring("abc", 0, 1); }},
                      FailureCase{"SubstringNegativeCount", [] { substring("abc", 1, -1); }},
                      FailureCase{"ConcatenateOverLimit", [] { concatenate(std::string(32767, 'a'), "b"); }},
                      FailureCase{"ConcatenateTwoHalves",
                                  [] { concatenate(std::string(16384, 'a'), std::string(16384, 'b')); }}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace zolt::console
