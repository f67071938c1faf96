#pragma once
// File names: the rules that turn a typed name into a full name, and the
// file-exists test.

#include "console/text.hpp"

namespace zolt::console {

struct Console;

inline constexpr std::size_t max_full_name_length = 129;

struct FullName {
    Text text;
    bool pattern = false;  // the typed name holds "*" or "?"
};

// The file name rules, telling also whether the name is a pattern: only what
// was typed counts, not a "*" in the inserted directory.
FullName full_file_name(Console& console, std::string_view name);

// "year.txt" in C:\WORK gives "C:\WORK\YEAR.TXT". Raises Bad file name or
// Device unavailable.
Text normalize_file_name(Console& console, std::string_view name);

// The host's name of the first ordinary file matching the name (patterns
// allowed), or the empty text.
Text find_first_file(Console& console, std::string_view name);

}  // namespace zolt::console
