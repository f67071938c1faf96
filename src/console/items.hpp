#pragma once
// Items: one value scanned from a line by the text or integer rules, for typed
// entries and for the stored data lines.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "console/text.hpp"

namespace zolt::console {

enum class ItemKind { Integer, String };  // String: a text item

inline constexpr int end_of_line = -1;

struct ScannedItem {
    std::int16_t integer = 0;      // Integer items
    Text text;                     // Text items
    std::size_t position = 0;      // where the terminator stands (not consumed)
    int terminator = end_of_line;  // the byte after the item and its blanks, or end_of_line
};

// Raises Overflow or Type mismatch for a malformed number.
ScannedItem scan_item(ItemKind kind, std::string_view line, std::size_t position);

// Reads the stored data lines item by item, forward only.
struct DataReader {
    std::span<const std::string_view> lines;
    std::size_t line = 0;
    std::size_t position = 0;

    Text next_text();             // raises Syntax error, Out of DATA
    std::int16_t next_integer();  // raises Syntax error, Out of DATA, Overflow, Type mismatch
};

}  // namespace zolt::console
