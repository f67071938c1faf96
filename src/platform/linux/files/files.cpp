#include "platform/linux/files/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "platform/linux/errno_map.hpp"
#include "platform/linux/process/signals.hpp"
#include "platform/linux/process/waiting_write.hpp"
#include "platform/linux/terminal/cp437.hpp"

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

// The host's name of a component of a PC name: its characters beyond ASCII
// as the UTF-8 characters the user sees.
std::string host_name_of(std::string_view pc_name) {
    std::string name;
    append_utf8_text(name, pc_name);
    return name;
}

// One part (name or extension) of a host name matched the PC's way, both in
// UTF-8: "*" matches the rest of the part, "?" one character or the end of
// the part, other characters themselves ignoring the case of A to Z.
bool part_matches(std::string_view pattern, std::string_view part) {
    std::size_t at = 0;
    while (!pattern.empty()) {
        const std::string_view wanted = pattern.substr(0, utf8_character_length(pattern));
        pattern.remove_prefix(wanted.size());
        if (wanted == "*") return true;
        const std::size_t length = at < part.size() ? utf8_character_length(part.substr(at)) : 0;
        if (wanted != "?" && !equal_ignoring_case(wanted, part.substr(at, length))) return false;
        at += length;  // "?" at the end of the part matches nothing
    }
    return at == part.size();
}

// Name and extension, split at the last dot.
std::pair<std::string_view, std::string_view> split_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

bool host_name_matches(std::string_view pattern, std::string_view name) {
    const auto [pattern_name, pattern_extension] = split_extension(pattern);
    const auto [name_part, extension] = split_extension(name);
    return part_matches(pattern_name, name_part) && part_matches(pattern_extension, extension);
}

// The first ordinary file of the directory, in byte order, whose name matches.
FoundFile find_matching(const std::string& directory, std::string_view pc_pattern) {
    const std::string pattern = host_name_of(pc_pattern);
    Directory dir(opendir(directory.c_str()));
    if (!dir) return {{}, file_error(FileStep::Search, errno)};
    std::optional<std::string> first;
    for_each_entry(dir.get(), [&](std::string_view entry) {
        if (first && entry >= *first) return;
        if (!host_name_matches(pattern, entry)) return;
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

Target target_of(const struct stat& status) {
    if (S_ISREG(status.st_mode)) return Target::DiskFile;
    if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) return Target::Stream;
    return Target::Neither;
}

// The PC's read-only attribute: no write permission for anyone.
bool read_only(const struct stat& status) { return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

constexpr int open_flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;

OpenedFile failed(ErrorCode code) { return {-1, false, false, code}; }

// open(2), waiting as long as it takes (a FIFO waits for its reader), unless
// the program is told to end meanwhile.
int open_waiting(const std::string& path, int flags) {
    for (;;) {
        begin_blocking_call();
        const int fd = ::open(path.c_str(), flags, 0666);
        const int failure = errno;
        end_blocking_call();
        if (fd >= 0 || failure != EINTR) {
            errno = failure;
            return fd;
        }
        throw_if_ending();
    }
}

// Opens the name's path: an existing file as it is, a missing one created
// (never through anything that appears meanwhile).
OpenedFile open_path(const std::string& path, bool found_missing) {
    if (!found_missing) {
        const int fd = open_waiting(path, open_flags);
        if (fd >= 0) return {fd, true, false, error::none};
        if (errno != ENOENT) return failed(file_error(FileStep::Open, errno));
    }
    // A name ending in a separator is a directory that is not there.
    if (path.back() == '/') return failed(error::path_not_found);
    // The handle of the file created is the one written: the PC closes it
    // and opens the name again, which could follow a link put there meanwhile.
    const int fd = open_waiting(path, open_flags | O_CREAT | O_EXCL);
    if (fd < 0) return failed(file_error(FileStep::Create, errno));
    return {fd, false, false, error::none};
}

// Opens what the file-exists test found under the name, and only that: a
// question about it may have waited long, and meanwhile someone else may
// have put another file, a link or nothing there. The name is not followed
// if it was no link then, a FIFO put there cannot make the open wait, and
// whatever the handle turns out to be on, unless it is the file found, is
// closed unchanged: "Path/File access error".
OpenedFile open_found(const std::string& path, const LinuxFileSystem::Found& found) {
    int flags = open_flags;
    if (!found.through_link) flags |= O_NOFOLLOW;
    if (found.regular) flags |= O_NONBLOCK;
    const int fd = open_waiting(path, flags);
    if (fd < 0) {
        // Nothing there now, a link, or a FIFO or socket: not what was found.
        if (errno == ENOENT || errno == ELOOP || errno == ENXIO) return failed(error::path_file_access_error);
        return failed(file_error(FileStep::Open, errno));
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || status.st_dev != found.device || status.st_ino != found.inode) {
        ::close(fd);
        return failed(error::path_file_access_error);
    }
    if (found.regular) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return {fd, true, false, error::none};
}

}  // namespace

std::string host_path(std::string_view full_name, std::string_view working_directory) {
    if (full_name.size() >= 2 && full_name[1] == ':') full_name.remove_prefix(2);
    // A name ending in a separator names a directory, never a file to create.
    const bool directory = !full_name.empty() && is_separator(full_name.back());
    std::string path;
    // The working directory the name begins with is made of Linux names, taken
    // as they are, as far as the name has them whole: a "\" in one of them is
    // a character of that name, not a separator.
    for (std::string_view rest = working_directory; !rest.empty();) {
        rest.remove_prefix(1);  // its "/"
        const std::string_view entry = rest.substr(0, rest.find('/'));
        rest.remove_prefix(entry.size());
        const bool whole = full_name.size() > entry.size() && is_separator(full_name.front()) &&
                           full_name.substr(1, entry.size()) == entry &&
                           (full_name.size() == entry.size() + 1 || is_separator(full_name[entry.size() + 1]));
        if (!whole || entry.empty()) break;
        path += '/';
        path += entry;
        full_name.remove_prefix(1 + entry.size());
    }
    while (!full_name.empty()) {
        if (is_separator(full_name.front())) {
            full_name.remove_prefix(1);
            continue;
        }
        std::size_t end = 0;
        while (end < full_name.size() && !is_separator(full_name[end])) ++end;
        std::string component = host_name_of(full_name.substr(0, end));
        // "NOEXT." is the PC's NOEXT with an empty extension.
        if (component.size() > 1 && component.back() == '.') component.pop_back();
        const std::string entry = find_entry(path, component);
        path += '/';
        path += entry;
        full_name.remove_prefix(end);
    }
    return path.empty() || directory ? path + "/" : path;
}

bool LinuxFileSystem::drive_exists(char drive_letter) { return drive_letter == 'C'; }

// Every call below that reaches the file system is marked (FileSystemCall):
// a file system that stopped answering holds the call in the kernel, and an
// ending signal must still end the program.

std::optional<std::vector<std::string>> LinuxFileSystem::current_directory(char drive_letter) {
    if (!drive_exists(drive_letter)) return std::nullopt;
    const FileSystemCall marked;
    // getcwd fails (ENOENT) when the working directory has been removed.
    std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
    if (!cwd || cwd.get()[0] != '/') return std::nullopt;
    working_directory = cwd.get();
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(std::count(working_directory.begin(), working_directory.end(), '/')));
    for (std::string_view rest = working_directory; rest.size() > 1;) {
        rest.remove_prefix(1);  // its "/"
        names.emplace_back(rest.substr(0, rest.find('/')));
        rest.remove_prefix(names.back().size());
    }
    return names;
}

FoundFile LinuxFileSystem::find_first(std::string_view full_pattern) {
    const FileSystemCall marked;
    std::size_t last = full_pattern.size();
    while (last > 0 && !is_separator(full_pattern[last - 1])) --last;
    const std::string_view name = full_pattern.substr(last);
    if (is_pattern(name)) return find_matching(host_path(full_pattern.substr(0, last), working_directory), name);

    // A plain name's lookup is kept for opening it, so the file reported is
    // the very file that would be replaced, and a name found missing is
    // created without following anything that appears meanwhile.
    const std::string path = host_path(full_pattern, working_directory);
    struct stat status;
    int failure = lstat(path.c_str(), &status) == 0 ? 0 : errno;
    const bool link = failure == 0 && S_ISLNK(status.st_mode);
    if (link) failure = stat(path.c_str(), &status) == 0 ? 0 : errno;
    looked_up = LookedUp{std::string(full_pattern), path, failure == ENOENT, std::nullopt};
    if (failure != 0) return {{}, file_error(FileStep::Search, failure)};
    looked_up->found = Found{status.st_dev, status.st_ino, link, S_ISREG(status.st_mode)};
    const std::string entry = path.substr(path.rfind('/') + 1);
    if (!is_ordinary_file(entry, status)) return {};
    return {entry, error::none};
}

OpenedFile LinuxFileSystem::open_output(std::string_view full_name) {
    const FileSystemCall marked;
    std::optional<LookedUp> lookup = std::exchange(looked_up, std::nullopt);
    if (!lookup || lookup->full_name != full_name)
        lookup = LookedUp{std::string(full_name), host_path(full_name, working_directory), false, std::nullopt};
    OpenedFile opened =
        lookup->found ? open_found(lookup->path, *lookup->found) : open_path(lookup->path, lookup->missing);
    if (opened.error != error::none) return opened;
    struct stat status;
    const Target target = fstat(opened.handle, &status) == 0 ? target_of(status) : Target::Neither;
    ErrorCode refusal = error::path_file_access_error;
    if (target == Target::DiskFile) {
        refusal = opened.existed && read_only(status) ? error::path_file_access_error : error::none;
        // Another run writing the same file: refused before a byte changes.
        if (refusal == error::none && flock(opened.handle, LOCK_EX | LOCK_NB) != 0)
            refusal = file_error(FileStep::Lock, errno);
        if (refusal == error::none) return opened;
    } else if (target == Target::Stream) {
        raw_devices.make_raw(opened.handle);
        stream_handles.push_back(opened.handle);
        opened.character_device = true;
        return opened;
    }
    ::close(opened.handle);
    return failed(refusal);
}

ErrorCode LinuxFileSystem::truncate(int handle) {
    const FileSystemCall marked;
    return ftruncate(handle, 0) == 0 ? error::none : file_error(FileStep::Truncate, errno);
}

WriteResult LinuxFileSystem::write(int handle, std::string_view bytes) {
    const FileSystemCall marked;
    const bool stream = std::find(stream_handles.begin(), stream_handles.end(), handle) != stream_handles.end();
    const WriteOutcome sent = write_waiting(handle, bytes, stream ? Blocking::InWrite : Blocking::Never);
    // Told to end while a device or pipe took nothing: the channel stops
    // there, as it does when the device takes nothing more.
    if (sent.interrupted) throw_if_ending();
    if (sent.dropped) return {sent.written, error::device_io_error};
    return {sent.written, sent.error != 0 ? file_error(FileStep::Write, sent.error) : error::none};
}

ErrorCode LinuxFileSystem::close(int handle) {
    const FileSystemCall marked;
    raw_devices.restore(handle);
    std::erase(stream_handles, handle);
    // Linux releases the handle even when close reports a failure, so it is
    // never retried.
    return ::close(handle) == 0 ? error::none : file_error(FileStep::Close, errno);
}

}  // namespace zolt::platform
