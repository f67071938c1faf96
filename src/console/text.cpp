/*
 * Small helpers that build a new text or compare two. Arguments out of range raise an error before
 * the result is built.
 */
#include "console/text.hpp"

#include <cstdio>

#include "console/errors.hpp"
#include "platform/host.hpp"

namespace zolt::console {

Text character_text(int code) {
    if (code < 0 || code > 255) raise_error(error::illegal_function_call);
    return Text(1, static_cast<char>(code));
}

Text concatenate(std::string_view a, std::string_view b, CallSite caller) {
    if (a.size() + b.size() > max_text_length) raise_error(error::illegal_function_call, caller);
    Text joined;
    joined.reserve(a.size() + b.size());
    joined += a;
    joined += b;
    return joined;
}

Text lower_case(std::string_view text) {
    Text lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return lowered;
}

bool texts_equal(std::string_view a, std::string_view b) { return a == b; }

Text system_date_text(platform::Clock& clock) {
    const platform::CivilDate today = clock.today();
    char date[16];
    // Two-digit months and days and a four-digit year give ten characters, which fit with the
    // terminator.
    std::snprintf(date, sizeof date, "%02d-%02d-%04d", today.month, today.day, today.year);
    return date;
}

Text substring(std::string_view text, int start, int count) {
    if (start < 1 || count < 0) raise_error(error::illegal_function_call);
    const auto first = static_cast<std::size_t>(start - 1);
    // A start past the end gives an empty text, not an error, and a count that runs over is cut:
    // from "abc", start 3 and count 5 give "c", while start 4 gives nothing.
    if (first >= text.size()) return {};
    return Text(text.substr(first, static_cast<std::size_t>(count)));
}

}  // namespace zolt::console
