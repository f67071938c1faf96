// The file name rules and the file-exists test fed arbitrary names: every
// outcome is a full name within the limit or one of the rules' messages.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/errors.hpp"
#include "console/file_names.hpp"
#include "platform/linux/files/files.hpp"

using namespace zolt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static platform::LinuxFileSystem files;
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    try {
        const console::Text full = console::full_file_name(files, name).text;
        if (full.size() > console::max_full_name_length || full.size() < 3 || full[1] != ':') __builtin_trap();
        (void)console::find_first_file(files, name);
    } catch (const console::RunError& e) {
        if (e.code != error::bad_file_name && e.code != error::device_unavailable) __builtin_trap();
    }
    return 0;
}
