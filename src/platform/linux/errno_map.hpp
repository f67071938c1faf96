#pragma once
// The one table from errno to the program's error codes, for files and for
// printer ports. A file failure's code can depend on the step that failed,
// as on the PC: the same refusal reads differently when creating a file.

#include "platform/error_codes.hpp"

namespace zolt::platform {

enum class FileStep {
    Search,    // the file-exists test; only device failures are reported
    Open,      // opening an existing file
    Create,    // creating a missing file
    Lock,      // the exclusive lock on the file opened; none when it may go on
    Truncate,  // cutting an existing file to length 0
    Write,
    Close,
};

// The code of a failed file operation; error::none for a search failure that
// is no device failure (the search then simply finds nothing).
ErrorCode file_error(FileStep step, int errno_value);

// The code of a failed printer write.
ErrorCode printer_error(int errno_value);

}  // namespace zolt::platform
