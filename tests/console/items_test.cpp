/*
 * Pins down how one item is read from a line of text, first through scan_item alone and then
 * through DataReader, which draws items from a list of lines. A scan takes an item kind, a line
 * and a start index, and gives back the value, the terminator that ended the item and that
 * terminator's position. Tables of typed lines feed the parameterised tests for integer and text
 * items. The reader tests depend on call order, because each read goes on from where the last one
 * stopped. Raised errors are caught by raised_code and compared as codes.
 */
#include "console/items.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "console/errors.hpp"
#include "support/raised.hpp"

namespace zolt::console {
namespace {

using testing::raised_code;

// What a line typed at the year prompt gives: a value when the whole line is
// one integer item, a failure code, or neither (the terminator is not the end
// of the line, so the entry is redone without a message).
struct YearEntry {
    std::string line;
    // Empty both for a failure and for a redo; `failure` tells the two apart.
    std::optional<int> value;
    ErrorCode failure = error::none;
};

YearEntry accepted(std::string line, int value) { return {std::move(line), value}; }
YearEntry failing(std::string line, ErrorCode code) { return {std::move(line), std::nullopt, code}; }
// Leaves `failure` at its default of none, so with no value either the test falls through to its
// last branch.
YearEntry redone(std::string line) { return {std::move(line), std::nullopt}; }

class IntegerItem : public ::testing::TestWithParam<YearEntry> {};

TEST_P(IntegerItem, GivesTheEntryResult) {
    const YearEntry& entry = GetParam();
    // Must come before the test of `value`: a failing entry has no value either, and would
    // otherwise be taken for a redo while its error escaped the test.
    if (entry.failure != error::none) {
        EXPECT_EQ(raised_code([&] { scan_item(ItemKind::Integer, entry.line, 0); }), entry.failure);
        return;
    }
    const ScannedItem item = scan_item(ItemKind::Integer, entry.line, 0);
    if (entry.value) {
        EXPECT_EQ(item.terminator, end_of_line);
        // The scan has to use up trailing blanks too: "  2024  " must end at 8, not at 6 where the
        // digits stop.
        EXPECT_EQ(item.position, entry.line.size());
        EXPECT_EQ(item.integer, *entry.value);
    } else {
        // Only the terminator decides a redo. "2024x" has a readable number in front, yet the x
        // left over is enough to refuse the line, so the integer is not looked at.
        EXPECT_NE(item.terminator, end_of_line);
    }
}

INSTANTIATE_TEST_SUITE_P(YearPrompt, IntegerItem,
                         ::testing::Values(accepted("2024", 2024), accepted("", 0), accepted("   ", 0),
                                           accepted("2024.5", 2024), accepted("2024.6", 2025), accepted("1898.5", 1898),
                                           accepted("1899.5", 1900), accepted("2030.5", 2030), accepted("2031.5", 2032),
                                           accepted("20 24", 2024), accepted("2.024E3", 2024), accepted("2024D0", 2024),
                                           accepted("2024e", 2024), accepted("&H7E8", 2024), accepted("&O3750", 2024),
                                           accepted("&3750", 2024), accepted("&HFFFF", -1), accepted("-32768", -32768),
                                           accepted("32767", 32767), failing("32768", error::overflow),
                                           failing("-32769", error::overflow), failing("65535", error::overflow),
                                           failing("&H10000", error::overflow), failing("1E10", error::overflow),
                                           redone("abc"), redone("2024x"), redone("2024,5"), redone("2024,1")));

// Blanks inside a number vanish, so "2024 5" is 20245 and "- 5" is -5. The range is checked after
// rounding: 32767.4 drops to 32767 and passes, 32767.5 goes to 32768 and overflows. A sign or a
// second point after the digits ends the item and causes a redo, as in "20-24".
INSTANTIATE_TEST_SUITE_P(
    Decimal, IntegerItem,
    ::testing::Values(accepted("  2024  ", 2024), accepted("\t2024\n", 2024), accepted("2024 5", 20245),
                      accepted("- 5", -5), accepted("+5", 5), accepted("-", 0), accepted(".5", 0), accepted("1.5", 2),
                      accepted("-2.5", -2), accepted("2 0 2 4 . 4", 2024), accepted("202.4e1", 2024),
                      accepted("2024E+0", 2024), accepted("20240e-1", 2024), accepted("20 24 e 0", 2024),
                      accepted("002024", 2024), accepted("-32768.4", -32768), accepted("32767.4", 32767),
                      accepted("-0", 0), failing("32767.5", error::overflow), failing("1E400", error::overflow),
                      failing("-1D309", error::overflow), failing("99999999999999999999", error::overflow),
                      redone("1.2.3"), redone("20-24"), redone("2024 x"), redone("\"2024\""), redone("2024e0e")));

// A bare & means octal: &100000 is 32768, which as 16 bits is -32768, while &777777 is 262143 and
// overflows. Size is judged by value, not by digit count, so the leading zeros of &H0000FFFF do no
// harm. Unlike in decimal numbers, a blank after the prefix ends the item, and so does a digit
// outside the base, such as the 8 in &O78. A prefix with no digits reads as 0.
INSTANTIATE_TEST_SUITE_P(Based, IntegerItem,
                         ::testing::Values(accepted("&h7e8", 2024), accepted("&o3750", 2024),
                                           accepted("&H8000", -32768), accepted("&H7FFF", 32767),
                                           accepted("&177777", -1), accepted("&100000", -32768),
                                           accepted("&H0000FFFF", -1), accepted("&", 0), accepted("&H", 0),
                                           accepted("&O", 0), accepted("  &H10  ", 16),
                                           failing("&777777", error::overflow), failing("&HFFFFF", error::overflow),
                                           failing("&H10000%", error::overflow), redone("&8"), redone("&H 7E8"),
                                           redone("&HG"), redone("& 12"), redone("&O78")));

// The mark is checked against the number first, and a misfit is a type mismatch; only then must
// the value fit an integer. So 32768% is a mismatch, while 40000& suits its mark and then
// overflows. With % neither a fraction nor an exponent is allowed, not even the bare e of
// "2024e%". With @ four decimals pass and five do not, and & takes no exponent.
INSTANTIATE_TEST_SUITE_P(
    TypeMarks, IntegerItem,
    ::testing::Values(accepted("2024%", 2024), accepted("2024!", 2024), accepted("2024#", 2024),
                      accepted("2024&", 2024), accepted("2024@", 2024), accepted("2024.5!", 2024),
                      accepted("2024.6#", 2025), accepted("2.024E3!", 2024), accepted("-32768%", -32768),
                      accepted("2024.1234@", 2024), accepted("&HFFFF%", -1), accepted("&H7E8&", 2024),
                      accepted("2024% ", 2024), accepted("%", 0), failing("2024.5%", error::type_mismatch),
                      failing("2E3%", error::type_mismatch), failing("2024e%", error::type_mismatch),
                      failing("32768%", error::type_mismatch), failing("40000&", error::overflow),
                      failing("2147483648&", error::type_mismatch), failing("1E1&", error::type_mismatch),
                      failing("2024.12345@", error::type_mismatch), failing("1E1@", error::type_mismatch),
                      failing("1E10!", error::overflow),
                      // A mark must follow the number directly, and only one is taken.
                      redone("2024 %"), redone("2024%%"), redone("2024!%")));

TEST(IntegerItemPosition, StopsWhereTheTerminatorStands) {
    // The blank at index 2 is skipped, so the position is that of the comma itself, not the index
    // after it.
    ScannedItem item = scan_item(ItemKind::Integer, "12 , x", 0);
    EXPECT_EQ(item.integer, 12);
    EXPECT_EQ(item.terminator, ',');
    EXPECT_EQ(item.position, 3u);

    // Starting at index 2 still gives a position counted from the start of the line: the digits
    // are at 2 and 3, the comma at 4.
    item = scan_item(ItemKind::Integer, "a,31,b", 2);
    EXPECT_EQ(item.integer, 31);
    EXPECT_EQ(item.terminator, ',');
    EXPECT_EQ(item.position, 4u);

    // The mark at index 4 belongs to the number, so the terminator is the x after it.
    item = scan_item(ItemKind::Integer, "2024%x", 0);
    EXPECT_EQ(item.terminator, 'x');
    EXPECT_EQ(item.position, 5u);

    // A byte 255 is a terminator like any other, never the end of the line.
    item = scan_item(ItemKind::Integer, "7\xff", 0);
    // Where plain char is signed this byte would read as -1, so the terminator has to be formed
    // from the unsigned value.
    EXPECT_EQ(item.terminator, 255);
    EXPECT_EQ(item.position, 1u);
}

struct TextEntry {
    std::string line;
    std::string text;
    // An int rather than a char, so that it can hold end_of_line as well as a byte value.
    int terminator;
    // Index of the terminator, or the length of the line when the item runs to its end.
    std::size_t position;
};

class TextItem : public ::testing::TestWithParam<TextEntry> {};

TEST_P(TextItem, GivesTheTextAndTerminator) {
    const TextEntry& entry = GetParam();
    const ScannedItem item = scan_item(ItemKind::String, entry.line, 0);
    EXPECT_EQ(item.text, entry.text);
    EXPECT_EQ(item.terminator, entry.terminator);
    EXPECT_EQ(item.position, entry.position);
}

// Without quotes the item runs to a comma and loses its outer blanks but keeps inner ones. A quote
// counts only as the first character of the item: then commas and blanks are kept up to the
// closing quote, or to the end of the line if there is none. In "\"ab\"c" the c is therefore the
// terminator, at index 4, while in "a\"b\"" the quotes are plain text.
INSTANTIATE_TEST_SUITE_P(
    Answers, TextItem,
    ::testing::Values(TextEntry{"d", "d", end_of_line, 1}, TextEntry{"  d  ", "d", end_of_line, 5},
                      TextEntry{"D", "D", end_of_line, 1}, TextEntry{"", "", end_of_line, 0},
                      TextEntry{"    ", "", end_of_line, 4}, TextEntry{"d,p", "d", ',', 1},
                      TextEntry{"d  ,p", "d", ',', 3}, TextEntry{",", "", ',', 0},
                      TextEntry{"my  file.txt  ", "my  file.txt", end_of_line, 14},
                      TextEntry{"\"a, b \"", "a, b ", end_of_line, 7}, TextEntry{"  \" x\"  ", " x", end_of_line, 8},
                      TextEntry{"\"abc", "abc", end_of_line, 4}, TextEntry{"\"abc, d  ", "abc, d  ", end_of_line, 9},
                      TextEntry{"\"ab\"c", "ab", 'c', 4}, TextEntry{"\"ab\" ,c", "ab", ',', 5},
                      TextEntry{"\"\"", "", end_of_line, 2}, TextEntry{"a\"b\"", "a\"b\"", end_of_line, 4},
                      TextEntry{"\xe9t\xe9", "\xe9t\xe9", end_of_line, 3},
                      // Tabs and line feeds are skipped before and after; only blanks are trimmed.
                      TextEntry{"\t\na", "a", end_of_line, 3}, TextEntry{"a\t", "a\t", end_of_line, 2},
                      TextEntry{"\"a\"\t\n", "a", end_of_line, 5}));

TEST(TextItemPosition, StartsWhereItIsToldAndCopesWithTheEnd) {
    EXPECT_EQ(scan_item(ItemKind::String, "x,y", 2).text, "y");
    const ScannedItem at_end = scan_item(ItemKind::String, "x,", 2);
    EXPECT_EQ(at_end.text, "");
    EXPECT_EQ(at_end.terminator, end_of_line);
    // A start past the end is brought back to the length of the line, here from 5 to 1, and gives
    // an empty item instead of an error.
    const ScannedItem beyond = scan_item(ItemKind::String, "x", 5);
    EXPECT_EQ(beyond.text, "");
    EXPECT_EQ(beyond.terminator, end_of_line);
    EXPECT_EQ(beyond.position, 1u);
}

// Names and lengths alternate, and a pair is not split across lines. Names are compared exactly as
// spelt here, so this data and the expected table in the test must change together.
constexpr std::array<std::string_view, 3> calendar_data{
    " January,31,Feburary,0,March,31,April,30",
    " May,31,June,30,July,31,August,31,September,30",
    " October,31,November,30,December,31",
};

TEST(DataReaderTest, ReadsTheCalendarsMonthsInOrder) {
    DataReader reader{calendar_data};
    const std::array<std::pair<const char*, int>, 12> months{{{"January", 31},
                                                              {"Feburary", 0},
                                                              {"March", 31},
                                                              {"April", 30},
                                                              {"May", 31},
                                                              {"June", 30},
                                                              {"July", 31},
                                                              {"August", 31},
                                                              {"September", 30},
                                                              {"October", 31},
                                                              {"November", 30},
                                                              {"December", 31}}};
    for (const auto& [name, length] : months) {
        EXPECT_EQ(reader.next_text(), name);
        EXPECT_EQ(reader.next_integer(), length);
    }
    // Taking the last item already moves the reader past the last line, so `line` equals the
    // number of lines before any read has failed.
    EXPECT_EQ(reader.line, calendar_data.size());
    EXPECT_EQ(raised_code([&] { reader.next_text(); }), error::out_of_data);
    // Running out is lasting: the failed text read before this one does not rewind the reader.
    EXPECT_EQ(raised_code([&] { reader.next_integer(); }), error::out_of_data);
}

TEST(DataReaderTest, AnItemNeverSpansTwoLines) {
    // "a" has no comma after it, so the end of the line alone must separate it from "b".
    constexpr std::array<std::string_view, 3> lines{"a", " b ,", "\"c\""};
    DataReader reader{lines};
    EXPECT_EQ(reader.next_text(), "a");
    EXPECT_EQ(reader.next_text(), "b");
    // A comma at the end of a line leaves one empty item before the next line.
    EXPECT_EQ(reader.next_text(), "");
    EXPECT_EQ(reader.next_text(), "c");
    EXPECT_EQ(raised_code([&] { reader.next_text(); }), error::out_of_data);
}

TEST(DataReaderTest, NoLinesMeansNoData) {
    // With no lines the first read has to raise, not return 0 as an empty item would.
    DataReader reader{};
    EXPECT_EQ(raised_code([&] { reader.next_integer(); }), error::out_of_data);
}

struct DataFailure {
    std::string line;
    ItemKind kind;
    ErrorCode code;
};

class DataReaderFailure : public ::testing::TestWithParam<DataFailure> {};

TEST_P(DataReaderFailure, IsFatal) {
    // The view does not own its characters; they stay in the test parameter, which outlives the
    // reader.
    const std::array<std::string_view, 1> lines{GetParam().line};
    DataReader reader{lines};
    EXPECT_EQ(raised_code([&] {
                  if (GetParam().kind == ItemKind::String)
                      reader.next_text();
                  else
                      reader.next_integer();
              }),
              GetParam().code);
}

// What a typed line would merely have redone is an error in data: an item must end at a comma or
// at the end of its line, so "31 x" and "\"a\"b,1" are syntax errors. Overflow and type mismatch
// keep their own codes.
INSTANTIATE_TEST_SUITE_P(Items, DataReaderFailure,
                         ::testing::Values(DataFailure{" January,31", ItemKind::Integer, error::syntax_error},
                                           DataFailure{"\"a\"b,1", ItemKind::String, error::syntax_error},
                                           DataFailure{"31 x", ItemKind::Integer, error::syntax_error},
                                           DataFailure{"40000", ItemKind::Integer, error::overflow},
                                           DataFailure{"&H10000,1", ItemKind::Integer, error::overflow},
                                           DataFailure{"1.5%", ItemKind::Integer, error::type_mismatch}));

}  // namespace
}  // namespace zolt::console
