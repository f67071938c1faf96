#include "console/file_names.hpp"

#include <optional>
#include <string>
#include <vector>

#include "console/errors.hpp"

namespace zolt::console {

namespace {

// Drive C is the only drive the host has, and so the current one.
constexpr char current_drive = 'C';

constexpr std::size_t max_name_part = 8;
constexpr std::size_t max_extension = 3;

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_bad_character(char c) {
    constexpr std::string_view bad = "\"+,:;<=>[]|";
    return static_cast<unsigned char>(c) < 32 || bad.find(c) != std::string_view::npos;
}

// The component being appended to the full name.
struct Component {
    std::size_t start = 0;  // where it begins in the full name
    std::size_t name_length = 0;
    bool in_extension = false;
    std::size_t extension_length = 0;
    int leading_dots = 0;  // the component so far is "." (1) or ".." (2)
};

// Where each directory of the full name begins (just after its separator),
// the last one last. A directory of the current directory is one however
// its host name reads, a "\\" in it included.
using DirectoryStarts = std::vector<std::size_t>;

// A component ends (at a separator or at the end of the name): "." goes,
// ".." goes together with the directory before it. Tells whether it went,
// leaving the full name ending in the separator before it.
bool resolve_dots(Text& full, const Component& component, DirectoryStarts& directories) {
    if (component.leading_dots == 0) return false;
    full.erase(component.start);
    if (component.leading_dots == 2) {
        if (directories.empty()) raise_error(error::bad_file_name);  // ".." at the root
        full.erase(directories.back());
        directories.pop_back();
    }
    return true;
}

// One typed character of a component other than a separator.
void append_character(FullName& full, Component& component, char c) {
    if (is_bad_character(c)) raise_error(error::bad_file_name);
    if (component.leading_dots > 0) {
        // Only a second dot may follow a dot at the start of a component.
        if (c != '.' || component.leading_dots == 2) raise_error(error::bad_file_name);
        component.leading_dots = 2;
        full.text += c;
        return;
    }
    if (c == '.') {
        if (component.in_extension) raise_error(error::bad_file_name);
        if (component.name_length == 0)
            component.leading_dots = 1;
        else
            component.in_extension = true;
        full.text += c;
        return;
    }
    if (!component.in_extension && component.name_length == max_name_part) {
        component.in_extension = true;  // a ninth character starts the extension
        full.text += '.';
    }
    if (component.in_extension) {
        if (component.extension_length == max_extension) return;  // dropped without a message
        ++component.extension_length;
    } else {
        ++component.name_length;
    }
    full.text += upper_case(c);
    if (c == '*' || c == '?') full.pattern = true;
}

}  // namespace

FullName full_file_name(platform::FileSystem& files, std::string_view name) {
    FullName full;
    char drive = current_drive;
    if (name.size() >= 2 && name[1] == ':') {
        drive = upper_case(name[0]);
        name.remove_prefix(2);
    }
    if (!files.drive_exists(drive)) raise_error(error::device_unavailable);
    full.text = {drive, ':'};
    const std::size_t root = full.text.size() + 1;  // just after "C:\"
    DirectoryStarts directories;

    if (name.empty() || !is_separator(name.front())) {
        const std::optional<std::vector<std::string>> directory = files.current_directory(drive);
        if (!directory) raise_error(error::device_unavailable);
        full.text += '\\';
        for (const std::string& directory_name : *directory) {
            directories.push_back(full.text.size());
            full.text += directory_name;
            full.text += '\\';
        }
    }

    Component component{.start = full.text.size()};
    for (char c : name) {
        if (is_separator(c)) {
            if (!resolve_dots(full.text, component, directories)) {
                if (component.start >= root) directories.push_back(component.start);
                full.text += c;  // kept as typed
            }
            component = Component{.start = full.text.size()};
        } else {
            append_character(full, component, c);
        }
    }
    resolve_dots(full.text, component, directories);

    if (full.text.size() > max_full_name_length) raise_error(error::bad_file_name);
    return full;
}

Text find_first_file(platform::FileSystem& files, std::string_view name, CallSite caller) {
    return reported_at(caller, [&] {
        Text pattern = full_file_name(files, name).text;
        if (is_separator(pattern.back())) pattern += "*.*";  // an empty name part: every file
        const platform::FoundFile found = files.find_first(pattern);
        if (found.error != error::none) raise_error(found.error);
        return found.name;
    });
}

}  // namespace zolt::console
