// The errno table: what each failure of a file step or a printer write
// reads as, where the rule is more than a row of the table.

#include "platform/linux/errno_map.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace zolt::platform {
namespace {

struct FileCase {
    FileStep step;
    int errno_value;
    ErrorCode code;
};

TEST(ErrnoMap, FileFailuresReadAsThePcMessages) {
    const FileCase cases[] = {
        // A socket (or a device node without its hardware) is no file, as a block device is none.
        {FileStep::Open, ENXIO, error::path_file_access_error},
        {FileStep::Create, ENXIO, error::path_file_access_error},
        {FileStep::Open, EACCES, error::path_file_access_error},
        {FileStep::Open, ENOENT, error::path_not_found},
        {FileStep::Open, EINVAL, error::too_many_files},            // any other refusal
        {FileStep::Create, EEXIST, error::path_file_access_error},  // something appeared after the test
        {FileStep::Create, ENOSPC, error::too_many_files},
        {FileStep::Create, ENOENT, error::path_not_found},
        // Another's lock is the sharing refusal; a file system without locks lets the run go on.
        {FileStep::Lock, EWOULDBLOCK, error::permission_denied},
        {FileStep::Lock, ENOLCK, error::none},
        {FileStep::Lock, EOPNOTSUPP, error::none},
        {FileStep::Write, ENOSPC, error::disk_full},
        {FileStep::Write, EINVAL, error::path_file_access_error},
        {FileStep::Close, EIO, error::device_io_error},
        // A drive without its medium, or with one of a kind it does not take.
        {FileStep::Open, ENOMEDIUM, error::disk_not_ready},
        {FileStep::Create, EMEDIUMTYPE, error::disk_media_error},
        {FileStep::Write, EMEDIUMTYPE, error::disk_media_error},
        // The file-exists test reports device failures only.
        {FileStep::Search, EIO, error::device_io_error},
        {FileStep::Search, ENOMEDIUM, error::disk_not_ready},
        {FileStep::Search, EMEDIUMTYPE, error::disk_media_error},
        {FileStep::Search, EACCES, error::none},
        {FileStep::Search, ENXIO, error::none},
    };
    for (const FileCase& c : cases)
        EXPECT_EQ(file_error(c.step, c.errno_value), c.code)
            << "step " << static_cast<int>(c.step) << ", errno " << c.errno_value;
}

TEST(ErrnoMap, PrinterFailuresReadAsThePrinterMessages) {
    const std::pair<int, ErrorCode> cases[] = {
        {ENOSPC, error::out_of_paper},      {EAGAIN, error::device_timeout}, {EIO, error::device_fault},
        {ENXIO, error::device_unavailable}, {EPIPE, error::device_io_error},
    };
    for (const auto& [errno_value, code] : cases) EXPECT_EQ(printer_error(errno_value), code) << errno_value;
}

}  // namespace
}  // namespace zolt::platform
