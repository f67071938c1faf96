#pragma once
// File names: the rules that turn a typed name into a full name, and the
// file-exists test.

#include "console/errors.hpp"
#include "console/text.hpp"
#include "platform/host.hpp"

namespace zolt::console {

inline constexpr std::size_t max_full_name_length = 129;

struct FullName {
    Text text;
    bool pattern = false;  // the typed name holds "*" or "?"
};

// The file name rules: "year.txt" in C:\WORK gives "C:\WORK\YEAR.TXT". Tells
// also whether the name is a pattern: only what was typed counts, not a "*"
// in the inserted directory. Raises Bad file name or Device unavailable.
FullName full_file_name(platform::FileSystem& files, std::string_view name);

// The host's name of the first ordinary file matching the name (patterns
// allowed), or the empty text. A failure is reported at the caller (see
// reported_at).
Text find_first_file(platform::FileSystem& files, std::string_view name, CallSite caller = CallSite::here());

}  // namespace zolt::console
