#include "platform/linux/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/linux/descriptors.hpp"
#include "platform/linux/errno_map.hpp"
#include "platform/linux/exit_stack.hpp"

namespace zolt::platform {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

char fold_case(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold_case(a[i]) != fold_case(b[i])) return false;
    return true;
}

bool is_pattern(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

struct DirectoryCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

// Visits every entry of an open directory; errno tells afterwards whether
// the listing ended early.
template <typename Visit>
void for_each_entry(DIR* dir, Visit visit) {
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) return;
        visit(std::string_view(entry->d_name));
    }
}

// The entry of `directory` that a component of a PC name designates: the
// entry of exactly that name, else the first in byte order that equals it
// ignoring the case of A to Z, else the component as written.
std::string find_entry(const std::string& directory, std::string_view component) {
    const std::string exact = directory + "/" + std::string(component);
    struct stat status;
    if (lstat(exact.c_str(), &status) == 0) return std::string(component);
    Directory dir(opendir(directory.empty() ? "/" : directory.c_str()));
    if (!dir) return std::string(component);
    std::optional<std::string> match;
    for_each_entry(dir.get(), [&](std::string_view entry) {
        if (equal_ignoring_case(entry, component) && (!match || entry < *match)) match = std::string(entry);
    });
    return match ? *match : std::string(component);
}

// An ordinary file: a regular file (through symbolic links) whose name does
// not begin with ".".
bool is_ordinary_file(std::string_view name, const struct stat& status) {
    return !name.empty() && name.front() != '.' && S_ISREG(status.st_mode);
}

// One part (name or extension) matched the PC's way: "*" matches the rest of
// the part, "?" one character or the end of the part, other characters
// themselves ignoring the case of A to Z.
bool part_matches(std::string_view pattern, std::string_view part) {
    std::size_t at = 0;
    for (char p : pattern) {
        if (p == '*') return true;
        if (p == '?') {
            if (at < part.size()) ++at;
            continue;
        }
        if (at == part.size() || fold_case(p) != fold_case(part[at])) return false;
        ++at;
    }
    return at == part.size();
}

// Name and extension, split at the last dot.
std::pair<std::string_view, std::string_view> split_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

bool pc_name_matches(std::string_view pattern, std::string_view host_name) {
    const auto [pattern_name, pattern_extension] = split_extension(pattern);
    const auto [name, extension] = split_extension(host_name);
    return part_matches(pattern_name, name) && part_matches(pattern_extension, extension);
}

// The first ordinary file of the directory, in byte order, whose name matches.
FoundFile find_matching(const std::string& directory, std::string_view pattern) {
    Directory dir(opendir(directory.c_str()));
    if (!dir) return {{}, file_error(FileStep::Search, errno)};
    std::optional<std::string> first;
    for_each_entry(dir.get(), [&](std::string_view entry) {
        if (first && entry >= *first) return;
        if (!pc_name_matches(pattern, entry)) return;
        struct stat status;
        if (fstatat(dirfd(dir.get()), std::string(entry).c_str(), &status, 0) == 0 && is_ordinary_file(entry, status))
            first = std::string(entry);
    });
    if (errno != 0) return {{}, file_error(FileStep::Search, errno)};
    return {first.value_or(std::string()), error::none};
}

// What a handle may be opened on: a disk file, or a character device or a
// pipe that takes a stream of bytes. Anything else (a block device, a
// socket) is no file to write a calendar into.
enum class Target { DiskFile, Stream, Neither };

Target target_of(int fd) {
    struct stat status;
    if (fstat(fd, &status) != 0) return Target::Neither;
    if (S_ISREG(status.st_mode)) return Target::DiskFile;
    if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) return Target::Stream;
    return Target::Neither;
}

constexpr int open_flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;

OpenedFile failed(ErrorCode code) { return {-1, false, false, code}; }

}  // namespace

std::string host_path(std::string_view full_name) {
    if (full_name.size() >= 2 && full_name[1] == ':') full_name.remove_prefix(2);
    // A name ending in a separator names a directory, never a file to create.
    const bool directory = !full_name.empty() && is_separator(full_name.back());
    std::string path;
    while (!full_name.empty()) {
        if (is_separator(full_name.front())) {
            full_name.remove_prefix(1);
            continue;
        }
        std::size_t end = 0;
        while (end < full_name.size() && !is_separator(full_name[end])) ++end;
        const std::string entry = find_entry(path, full_name.substr(0, end));
        path += '/';
        path += entry;
        full_name.remove_prefix(end);
    }
    return path.empty() || directory ? path + "/" : path;
}

bool LinuxFileSystem::drive_exists(char drive_letter) { return drive_letter == 'C'; }

std::optional<std::string> LinuxFileSystem::current_directory(char drive_letter) {
    if (!drive_exists(drive_letter)) return std::nullopt;
    // getcwd fails (ENOENT) when the working directory has been removed.
    std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
    if (!cwd || cwd.get()[0] != '/') return std::nullopt;
    std::string directory = cwd.get();
    for (char& c : directory)
        if (c == '/') c = '\\';
    return directory;
}

FoundFile LinuxFileSystem::find_first(std::string_view full_pattern) {
    std::size_t last = full_pattern.size();
    while (last > 0 && !is_separator(full_pattern[last - 1])) --last;
    const std::string_view name = full_pattern.substr(last);
    if (is_pattern(name)) return find_matching(host_path(full_pattern.substr(0, last)), name);

    // A plain name is found by the same lookup that opening uses, so the file
    // reported is the very file that would be replaced.
    const std::string path = host_path(full_pattern);
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return {{}, file_error(FileStep::Search, errno)};
    const std::string host_name = path.substr(path.rfind('/') + 1);
    if (!is_ordinary_file(host_name, status)) return {};
    return {host_name, error::none};
}

OpenedFile LinuxFileSystem::open_output(std::string_view full_name) {
    const std::string path = host_path(full_name);
    bool existed = true;
    int fd = open(path.c_str(), open_flags);
    if (fd < 0 && errno == ENOENT) {
        // A name ending in a separator is a directory that is not there.
        if (path.back() == '/') return failed(error::path_not_found);
        // Missing: created as an ordinary file, closed, and opened again.
        existed = false;
        const int created = open(path.c_str(), open_flags | O_CREAT | O_EXCL, 0666);
        if (created < 0) return failed(file_error(FileStep::Create, errno));
        ::close(created);
        fd = open(path.c_str(), open_flags);
        if (fd < 0) return failed(file_error(FileStep::Reopen, errno));
    } else if (fd < 0) {
        return failed(file_error(FileStep::Open, errno));
    }
    switch (target_of(fd)) {
        case Target::DiskFile: return {fd, existed, false, error::none};
        case Target::Stream: raw_devices.make_raw(fd); return {fd, existed, true, error::none};
        case Target::Neither: break;
    }
    ::close(fd);
    return failed(error::path_file_access_error);
}

ErrorCode LinuxFileSystem::truncate(int handle) {
    return ftruncate(handle, 0) == 0 ? error::none : file_error(FileStep::Truncate, errno);
}

WriteResult LinuxFileSystem::write(int handle, std::string_view bytes) {
    WriteResult result;
    while (result.written < bytes.size()) {
        // Told to end, the program writes what it holds, but does not wait on
        // a device that has stopped taking bytes.
        if (pending_ending_signal() != 0 && !takes_output_now(handle)) {
            result.error = error::device_io_error;
            break;
        }
        const ssize_t n = ::write(handle, bytes.data() + result.written, bytes.size() - result.written);
        if (n < 0 && errno == EINTR) {
            throw_if_ending_signal();
            continue;
        }
        if (n < 0) {
            result.error = file_error(FileStep::Write, errno);
            break;
        }
        if (n == 0) break;  // the device took nothing: a short write
        result.written += static_cast<std::size_t>(n);
    }
    return result;
}

ErrorCode LinuxFileSystem::close(int handle) {
    raw_devices.restore(handle);
    // Linux releases the handle even when close reports a failure, so it is
    // never retried.
    return ::close(handle) == 0 ? error::none : file_error(FileStep::Close, errno);
}

}  // namespace zolt::platform
