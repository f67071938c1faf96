#include "console/text.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "console/errors.hpp"
#include "platform/host.hpp"

namespace zolt::console {

namespace {

// Every number text starts with its sign position.
char sign_position(bool negative) { return negative ? '-' : ' '; }

// A run of `count` copies of `character`; raises for a count that no text can hold.
Text run_of(int count, char character) {
    if (count < 0 || static_cast<std::size_t>(count) > max_text_length) raise_error(error::illegal_function_call);
    return Text(static_cast<std::size_t>(count), character);
}

// The significant digits of a single and the power of ten of its first digit:
// the decimal expansion to 16 digits, shortened to 7 with the carry, trailing
// zeros dropped. Zero is the one digit 0 at power 0.
struct ShortDigits {
    std::string digits;
    int first_power;
};

ShortDigits shortened_digits(float magnitude) {
    if (magnitude == 0) return {"0", 0};
    // A whole number below ten million has at most 7 digits: nothing to round,
    // and the day numbers of every page take this way.
    if (magnitude < 1e7f && magnitude == std::floor(magnitude)) {
        std::string digits = std::to_string(static_cast<long>(magnitude));
        const int first_power = static_cast<int>(digits.size()) - 1;
        digits.erase(digits.find_last_not_of('0') + 1);
        return {digits, first_power};
    }
    // "d.ddddddddddddddde+XX": 16 significant digits of the exact value.
    char expansion[32];
    std::snprintf(expansion, sizeof expansion, "%.15e", static_cast<double>(magnitude));
    std::string digits{expansion[0]};
    digits.append(expansion + 2, 6);
    int first_power = std::atoi(expansion + 18);

    if (expansion[8] >= '5') {
        std::size_t i = 7;  // one past the digit looked at
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i > 0) {
            ++digits[i - 1];
        } else {  // a run of nines becomes a single 1 one place higher
            digits.assign(1, '1');
            ++first_power;
        }
    }
    digits.erase(digits.find_last_not_of('0') + 1);
    return {digits, first_power};
}

}  // namespace

Text integer_to_text(std::int16_t value) {
    Text text(1, sign_position(value < 0));
    text += std::to_string(std::abs(static_cast<int>(value)));
    return text;
}

Text single_to_text(float value) {
    // An infinity or a NaN only comes from an invalid operation or an overflow.
    if (!std::isfinite(value)) raise_error(error::overflow);
    Text text(1, sign_position(value < 0));  // negative zero gets the blank
    const auto [digits, first_power] = shortened_digits(std::fabs(value));
    const int n = static_cast<int>(digits.size());
    const int e = first_power - (n - 1);  // the power of ten of the last digit

    if (std::abs(e) <= 7 && e + n <= 7) {
        if (e + n > 0) {
            if (e >= 0) {
                text += digits;
                text.append(static_cast<std::size_t>(e), '0');
            } else {
                text.append(digits, 0, static_cast<std::size_t>(e + n));
                text += '.';
                text.append(digits, static_cast<std::size_t>(e + n));
            }
        } else {
            text += '.';
            text.append(static_cast<std::size_t>(-(e + n)), '0');
            text += digits;
        }
        return text;
    }

    text += digits[0];
    if (n > 1) {
        text += '.';
        text.append(digits, 1);
    }
    // A single's power of ten lies in -45..38: always two digits.
    text += 'E';
    text += first_power < 0 ? '-' : '+';
    if (std::abs(first_power) < 10) text += '0';
    text += std::to_string(std::abs(first_power));
    return text;
}

Text blank_text(int count) { return run_of(count, ' '); }

Text repeat_character(int count, std::string_view pattern) {
    if (pattern.empty()) raise_error(error::illegal_function_call);
    return run_of(count, pattern.front());
}

Text character_text(int code) {
    if (code < 0 || code > 255) raise_error(error::illegal_function_call);
    return Text(1, static_cast<char>(code));
}

std::int16_t text_length(std::string_view text) { return static_cast<std::int16_t>(text.size()); }

Text concatenate(std::string_view a, std::string_view b) {
    if (a.size() + b.size() > max_text_length) raise_error(error::illegal_function_call);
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
    std::snprintf(date, sizeof date, "%02d-%02d-%04d", today.month, today.day, today.year);
    return date;
}

Text substring(std::string_view text, int start, int count) {
    if (start < 1 || count < 0) raise_error(error::illegal_function_call);
    const auto first = static_cast<std::size_t>(start - 1);
    if (first >= text.size()) return {};
    return Text(text.substr(first, static_cast<std::size_t>(count)));
}

}  // namespace zolt::console
