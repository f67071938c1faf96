#include "console/items.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "console/errors.hpp"
#include "console/numbers.hpp"

namespace zolt::console {

namespace {

// Blanks around an item (inside a decimal number carriage returns are
// ignored too, by the number reading).
bool is_item_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::size_t skip_blanks(std::string_view line, std::size_t i) {
    while (i < line.size() && is_item_blank(line[i])) ++i;
    return i;
}

// The item ends at its terminator: the first byte after it that is not a blank.
ScannedItem terminated_at(ScannedItem item, std::string_view line, std::size_t after_item) {
    item.position = skip_blanks(line, after_item);
    item.terminator = item.position < line.size() ? static_cast<unsigned char>(line[item.position]) : end_of_line;
    return item;
}

ScannedItem scan_text(std::string_view line, std::size_t i) {
    ScannedItem item;
    i = skip_blanks(line, i);
    if (i < line.size() && line[i] == '"') {
        const std::size_t close = line.find('"', i + 1);
        const std::size_t end = close == std::string_view::npos ? line.size() : close;
        item.text = Text(line.substr(i + 1, end - (i + 1)));
        return terminated_at(std::move(item), line, close == std::string_view::npos ? end : close + 1);
    }
    const std::size_t comma = line.find(',', i);
    const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
    item.text = Text(line.substr(i, end - i));
    item.text.erase(item.text.find_last_not_of(' ') + 1);
    return terminated_at(std::move(item), line, end);
}

// An ampersand number: &H hexadecimal, &O or a bare & octal, with no blanks
// inside; a value of up to 16 bits is a 16-bit pattern.
NumberReading scan_based(std::string_view line, std::size_t i) {
    ++i;  // the ampersand
    int base = 8;
    if (i < line.size() && (line[i] == 'H' || line[i] == 'h')) {
        base = 16;
        ++i;
    } else if (i < line.size() && (line[i] == 'O' || line[i] == 'o')) {
        ++i;
    }
    std::uint32_t pattern = 0;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        int digit;
        if (c >= '0' && c <= (base == 16 ? '9' : '7'))
            digit = c - '0';
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            break;
        pattern = pattern * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
        if (pattern > 0xFFFF) raise_error(error::overflow);
    }
    NumberReading number;
    number.value = pattern > 0x7FFF ? static_cast<double>(pattern) - 0x10000 : pattern;
    number.end = i;
    return number;
}

// A decimal number by the number-reading rules, blanks anywhere inside.
NumberReading scan_decimal(std::string_view line, std::size_t start) {
    NumberReading number = read_number(line.substr(start));
    number.end += start;
    return number;
}

// A type mark directly after the number: ! and # are ignored; %, & and @ are
// taken only when the number fits them.
std::size_t take_type_mark(std::string_view line, const NumberReading& number) {
    if (number.end >= line.size()) return number.end;
    bool fits = true;
    switch (line[number.end]) {
        case '!':
        case '#': break;
        case '%': fits = number.whole() && number.value >= -32768 && number.value <= 32767; break;
        case '&': fits = number.whole() && number.value >= -2147483648.0 && number.value <= 2147483647.0; break;
        case '@': fits = !number.exponent && number.fraction_digits <= 4; break;
        default: return number.end;
    }
    if (!fits) raise_error(error::type_mismatch);
    return number.end + 1;
}

ScannedItem scan_integer(std::string_view line, std::size_t i) {
    i = skip_blanks(line, i);
    const NumberReading number = i < line.size() && line[i] == '&' ? scan_based(line, i) : scan_decimal(line, i);
    const std::size_t after_mark = take_type_mark(line, number);
    ScannedItem item;
    // The reading is correctly rounded, so a whole number in range is exact here.
    item.integer = nearest_integer(number.value);
    return terminated_at(std::move(item), line, after_mark);
}

}  // namespace

ScannedItem scan_item(ItemKind kind, std::string_view line, std::size_t position) {
    position = std::min(position, line.size());
    return kind == ItemKind::String ? scan_text(line, position) : scan_integer(line, position);
}

namespace {

// One data item; the read position moves past its comma or on to the next line.
ScannedItem next_data_item(DataReader& reader, ItemKind kind) {
    if (reader.line >= reader.lines.size()) raise_error(error::out_of_data);
    ScannedItem item = scan_item(kind, reader.lines[reader.line], reader.position);
    if (item.terminator == ',') {
        reader.position = item.position + 1;
    } else if (item.terminator == end_of_line) {
        ++reader.line;
        reader.position = 0;
    } else {
        raise_error(error::syntax_error);
    }
    return item;
}

}  // namespace

Text DataReader::next_text() { return next_data_item(*this, ItemKind::String).text; }

std::int16_t DataReader::next_integer() { return next_data_item(*this, ItemKind::Integer).integer; }

}  // namespace zolt::console
