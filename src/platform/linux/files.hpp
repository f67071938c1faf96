#pragma once
// The file system on Linux: drive C is the root directory, its current
// directory the process's working directory.

#include <string>
#include <string_view>

#include "platform/host.hpp"
#include "platform/linux/raw_devices.hpp"

namespace zolt::platform {

struct LinuxFileSystem final : FileSystem {
    bool drive_exists(char drive_letter) override;
    std::optional<std::string> current_directory(char drive_letter) override;
    FoundFile find_first(std::string_view full_pattern) override;
    OpenedFile open_output(std::string_view full_name) override;
    ErrorCode truncate(int handle) override;
    WriteResult write(int handle, std::string_view bytes) override;
    ErrorCode close(int handle) override;

    RawDevices raw_devices;
};

// The host path of a full PC name: the drive dropped, "\" and "/" read as
// separators, each component found in its directory exactly, else ignoring
// the case of A to Z (the first in byte order), else as written.
std::string host_path(std::string_view full_name);

}  // namespace zolt::platform
