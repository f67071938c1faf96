#pragma once
// Program output as tests compare and show it.

#include <string>
#include <string_view>

namespace zolt::testing {

// The report's address digits (" at address 1A2B:3C4D") replaced by
// XXXX:XXXX; only upper-case hexadecimal digits are recognised.
std::string mask_addresses(const std::string& text);

// Bytes shown with C escapes (\r, \n, \f, \xNN), for readable failures.
std::string escaped(std::string_view bytes);

}  // namespace zolt::testing
