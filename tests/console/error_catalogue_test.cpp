// The message catalogue, whole: every code the program can raise, by the
// name the host and the console raise it with, its number and its text
// exactly as the report prints it; "Unprintable error" for every other code.

#include <string>

#include <gtest/gtest.h>

#include "console/errors.hpp"

namespace zolt::console {
namespace {

// Sets the named constant beside its number written out by hand, so a constant whose value changes
// fails the test instead of carrying the expectation along with it.
struct CatalogueCase {
    ErrorCode named;
    int code;
    std::string message;
};

// Both tests rest on this table. A code from 0 to 255 that gains a message needs a row here too,
// or the second test will still expect "Unprintable error" for it.
const CatalogueCase catalogue[] = {
    {error::syntax_error, 2, "Syntax error"},
    {error::out_of_data, 4, "Out of DATA"},
    {error::illegal_function_call, 5, "Illegal function call"},
    {error::overflow, 6, "Overflow"},
    {error::division_by_zero, 11, "Division by zero"},
    {error::type_mismatch, 13, "Type mismatch"},
    {error::out_of_string_space, 14, "Out of string space"},
    {error::device_timeout, 24, "Device timeout"},
    {error::device_fault, 25, "Device fault"},
    {error::out_of_paper, 27, "Out of paper"},
    {error::bad_file_name_or_number, 52, "Bad file name or number"},
    {error::file_not_found, 53, "File not found"},
    {error::file_already_open, 55, "File already open"},
    {error::device_io_error, 57, "Device I/O error"},
    {error::disk_full, 61, "Disk full"},
    {error::input_past_end, 62, "Input past end of file"},
    {error::bad_file_name, 64, "Bad file name"},
    {error::too_many_files, 67, "Too many files"},
    {error::device_unavailable, 68, "Device unavailable"},
    {error::permission_denied, 70, "Permission denied"},
    {error::disk_not_ready, 71, "Disk not ready"},
    {error::disk_media_error, 72, "Disk-media error"},
    {error::path_file_access_error, 75, "Path/File access error"},
    {error::path_not_found, 76, "Path not found"},
};

TEST(ErrorCatalogue, EachCodeReportsItsMessage) {
    for (const CatalogueCase& entry : catalogue) {
        EXPECT_EQ(entry.named, entry.code) << entry.message;
        // The two halves of the address differ, so swapping them would show, and 0x0A0B checks
        // that the leading zero is kept: the report must read 0A0B:C0D0, four upper-case hex
        // digits each.
        const RunError error{entry.named, 0x0A0B, 0xC0D0};
        EXPECT_EQ(error_report_text(error), "\r\n" + entry.message + " in module ZOLT     at address 0A0B:C0D0\r\n")
            << "code " << entry.code;
    }
}

// Goes through the whole range of one byte, both ends included, and skips the codes in the table:
// 2 is listed and passed over, while 0, 3 and 255 must give the fallback text.
TEST(ErrorCatalogue, EveryOtherCodeIsUnprintable) {
    for (int code = 0; code <= 255; ++code) {
        bool listed = false;
        for (const CatalogueCase& entry : catalogue) listed = listed || entry.code == code;
        if (!listed) {
            EXPECT_EQ(message_text(static_cast<ErrorCode>(code)), "Unprintable error") << "code " << code;
        }
    }
}

}  // namespace
}  // namespace zolt::console
