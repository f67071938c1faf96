#pragma once
// The run-time error codes shared by the host layer and the console. The host
// reports failures of the operating system as one of these codes; the console
// raises them and the message catalogue turns them into text.

#include <cstdint>

namespace zolt {

using ErrorCode = std::uint8_t;

namespace error {
inline constexpr ErrorCode none = 0;
inline constexpr ErrorCode syntax_error = 2;
inline constexpr ErrorCode out_of_data = 4;
inline constexpr ErrorCode illegal_function_call = 5;
inline constexpr ErrorCode overflow = 6;
inline constexpr ErrorCode division_by_zero = 11;
inline constexpr ErrorCode type_mismatch = 13;
inline constexpr ErrorCode out_of_string_space = 14;
inline constexpr ErrorCode device_timeout = 24;
inline constexpr ErrorCode device_fault = 25;
inline constexpr ErrorCode out_of_paper = 27;
inline constexpr ErrorCode bad_file_name_or_number = 52;
inline constexpr ErrorCode file_not_found = 53;
inline constexpr ErrorCode file_already_open = 55;
inline constexpr ErrorCode device_io_error = 57;
inline constexpr ErrorCode disk_full = 61;
inline constexpr ErrorCode input_past_end = 62;
inline constexpr ErrorCode bad_file_name = 64;
inline constexpr ErrorCode too_many_files = 67;
inline constexpr ErrorCode device_unavailable = 68;
inline constexpr ErrorCode permission_denied = 70;
inline constexpr ErrorCode disk_not_ready = 71;
inline constexpr ErrorCode disk_media_error = 72;
inline constexpr ErrorCode path_file_access_error = 75;
inline constexpr ErrorCode path_not_found = 76;
}  // namespace error

}  // namespace zolt
