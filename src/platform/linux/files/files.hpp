#pragma once
// The file system on Linux: drive C is the root directory, its current
// directory the process's working directory.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.hpp"
#include "platform/linux/printing/raw_devices.hpp"

namespace zolt::platform {

struct LinuxFileSystem final : FileSystem {
    bool drive_exists(char drive_letter) override;
    std::optional<std::vector<std::string>> current_directory(char drive_letter) override;
    FoundFile find_first(std::string_view full_pattern) override;
    OpenedFile open_output(std::string_view full_name) override;
    ErrorCode truncate(int handle) override;
    WriteResult write(int handle, std::string_view bytes) override;
    ErrorCode close(int handle) override;

    // What the file-exists test found under a name: the file the name
    // resolved to, and whether the name itself was a symbolic link.
    struct Found {
        dev_t device = 0;
        ino_t inode = 0;
        bool through_link = false;
        bool regular = false;  // a regular file, not a device or a FIFO
    };

    // The file-exists test's lookup of a plain name, for opening that name.
    struct LookedUp {
        std::string full_name;
        std::string path;
        bool missing = false;        // nothing of the name's path there: it is to be created
        std::optional<Found> found;  // what was there, the only thing to open
    };

    RawDevices raw_devices;
    std::string working_directory;  // as Linux names it, once current_directory has given it
    std::optional<LookedUp> looked_up;
    std::vector<int> stream_handles;  // the handles open on devices and pipes
};

// The host path of a full PC name: the drive dropped; the working directory
// the name begins with taken as it is; then "\" and "/" read as separators,
// each component's characters beyond ASCII in UTF-8, its final dot dropped
// ("NOEXT." is NOEXT), and the component found in its directory exactly,
// else ignoring the case of A to Z (the first in byte order), else as
// written.
std::string host_path(std::string_view full_name, std::string_view working_directory = {});

}  // namespace zolt::platform
