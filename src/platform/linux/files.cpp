#include "platform/linux/files.hpp"

#include <stdexcept>

namespace zolt::platform {

bool LinuxFileSystem::drive_exists(char) { throw std::logic_error("not built yet"); }
std::optional<std::string> LinuxFileSystem::current_directory(char) { throw std::logic_error("not built yet"); }
FoundFile LinuxFileSystem::find_first(std::string_view) { throw std::logic_error("not built yet"); }
OpenedFile LinuxFileSystem::open_output(std::string_view) { throw std::logic_error("not built yet"); }
ErrorCode LinuxFileSystem::truncate(int) { throw std::logic_error("not built yet"); }
WriteResult LinuxFileSystem::write(int, std::string_view) { throw std::logic_error("not built yet"); }
ErrorCode LinuxFileSystem::close(int) { throw std::logic_error("not built yet"); }
std::string host_path(std::string_view) { throw std::logic_error("not built yet"); }

}  // namespace zolt::platform
