#include "platform/linux/errno_map.hpp"

#include <array>
#include <cerrno>

namespace zolt::platform {

namespace {

struct ErrnoRow {
    int errno_value;
    ErrorCode code;
};

// Failures of files, whatever the step.
constexpr std::array file_rows{
    ErrnoRow{ENOENT, error::path_not_found},  // the directory part is missing
    ErrnoRow{ENOTDIR, error::path_not_found},
    ErrnoRow{ELOOP, error::path_not_found},
    ErrnoRow{EMFILE, error::too_many_files},
    ErrnoRow{ENFILE, error::too_many_files},
    ErrnoRow{EACCES, error::path_file_access_error},
    ErrnoRow{EPERM, error::path_file_access_error},
    ErrnoRow{EISDIR, error::path_file_access_error},
    ErrnoRow{ENXIO, error::path_file_access_error},  // a socket, or a device without its hardware
    ErrnoRow{EROFS, error::permission_denied},       // write-protected
    ErrnoRow{EAGAIN, error::permission_denied},      // a lock or sharing refusal
    ErrnoRow{ETXTBSY, error::permission_denied},
    ErrnoRow{ENOSPC, error::disk_full},
    ErrnoRow{EDQUOT, error::disk_full},
    ErrnoRow{EFBIG, error::disk_full},
    ErrnoRow{EIO, error::device_io_error},
    ErrnoRow{ENOMEDIUM, error::disk_not_ready},
    ErrnoRow{EMEDIUMTYPE, error::disk_media_error},  // a medium of a kind the drive does not take
    ErrnoRow{ENAMETOOLONG, error::bad_file_name},
};

constexpr std::array printer_rows{
    ErrnoRow{ENOSPC, error::out_of_paper},       ErrnoRow{EAGAIN, error::device_timeout},
    ErrnoRow{ETIMEDOUT, error::device_timeout},  ErrnoRow{EBUSY, error::device_timeout},
    ErrnoRow{EIO, error::device_fault},          ErrnoRow{ENXIO, error::device_unavailable},
    ErrnoRow{ENODEV, error::device_unavailable},
};

template <std::size_t N>
ErrorCode lookup(const std::array<ErrnoRow, N>& rows, int errno_value, ErrorCode otherwise) {
    for (const ErrnoRow& row : rows)
        if (row.errno_value == errno_value) return row.code;
    return otherwise;
}

bool is_device_failure(ErrorCode code) {
    return code == error::device_io_error || code == error::disk_not_ready || code == error::disk_media_error;
}

}  // namespace

ErrorCode file_error(FileStep step, int errno_value) {
    switch (step) {
        case FileStep::Search: {
            const ErrorCode code = lookup(file_rows, errno_value, error::none);
            return is_device_failure(code) ? code : error::none;
        }
        case FileStep::Create:
            // No room in the directory for a new entry (no free inode or block).
            if (errno_value == ENOSPC || errno_value == EDQUOT) return error::too_many_files;
            // The name exists after all (a dangling symbolic link, or a race).
            if (errno_value == EEXIST) return error::path_file_access_error;
            return lookup(file_rows, errno_value, error::too_many_files);
        case FileStep::Lock:
            // Only another's lock refuses the file; a file system without
            // locks takes it unlocked.
            return errno_value == EWOULDBLOCK ? error::permission_denied : error::none;
        case FileStep::Open: return lookup(file_rows, errno_value, error::too_many_files);
        case FileStep::Truncate:
        case FileStep::Write: return lookup(file_rows, errno_value, error::path_file_access_error);
        case FileStep::Close: return lookup(file_rows, errno_value, error::device_io_error);
    }
    return error::device_io_error;
}

ErrorCode printer_error(int errno_value) { return lookup(printer_rows, errno_value, error::device_io_error); }

}  // namespace zolt::platform
