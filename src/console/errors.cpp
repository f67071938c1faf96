#include "console/errors.hpp"

#include <array>
#include <cstdio>
#include <string_view>

namespace zolt::console {

namespace {

struct CatalogueEntry {
    ErrorCode code;
    std::string_view message;
};

// The message catalogue: every code this program can raise.
constexpr std::array catalogue{
    CatalogueEntry{error::syntax_error, "Syntax error"},
    CatalogueEntry{error::out_of_data, "Out of DATA"},
    CatalogueEntry{error::illegal_function_call, "Illegal function call"},
    CatalogueEntry{error::overflow, "Overflow"},
    CatalogueEntry{error::division_by_zero, "Division by zero"},
    CatalogueEntry{error::type_mismatch, "Type mismatch"},
    CatalogueEntry{error::out_of_string_space, "Out of string space"},
    CatalogueEntry{error::device_timeout, "Device timeout"},
    CatalogueEntry{error::device_fault, "Device fault"},
    CatalogueEntry{error::out_of_paper, "Out of paper"},
    CatalogueEntry{error::bad_file_name_or_number, "Bad file name or number"},
    CatalogueEntry{error::file_not_found, "File not found"},
    CatalogueEntry{error::file_already_open, "File already open"},
    CatalogueEntry{error::device_io_error, "Device I/O error"},
    CatalogueEntry{error::disk_full, "Disk full"},
    CatalogueEntry{error::input_past_end, "Input past end of file"},
    CatalogueEntry{error::bad_file_name, "Bad file name"},
    CatalogueEntry{error::too_many_files, "Too many files"},
    CatalogueEntry{error::device_unavailable, "Device unavailable"},
    CatalogueEntry{error::permission_denied, "Permission denied"},
    CatalogueEntry{error::disk_not_ready, "Disk not ready"},
    CatalogueEntry{error::disk_media_error, "Disk-media error"},
    CatalogueEntry{error::path_file_access_error, "Path/File access error"},
    CatalogueEntry{error::path_not_found, "Path not found"},
};

constexpr std::string_view module_name = "ZOLT    ";  // an 8-character field

// The file's name from the source tree's top: "src/calendar/program_flow.cpp"
// whether the compiler gave it so (the build maps the tree's prefix away) or
// with the tree's absolute path in front.
std::string_view in_source_tree(std::string_view file) {
    if (file.starts_with("src/")) return file;
    if (const std::size_t at = file.rfind("/src/"); at != std::string_view::npos) return file.substr(at + 1);
    return file;
}

// FNV-1a over the call site's file name in the source tree and its line: the
// same in every run and independent of where the tree and the build lie.
std::uint32_t call_site_hash(std::string_view file, unsigned line) {
    file = in_source_tree(file);
    std::uint32_t hash = 2166136261u;
    auto mix = [&hash](unsigned char byte) { hash = (hash ^ byte) * 16777619u; };
    for (const char c : file) mix(static_cast<unsigned char>(c));
    for (auto rest = static_cast<std::uint32_t>(line); rest != 0; rest >>= 8) mix(static_cast<unsigned char>(rest));
    return hash;
}

}  // namespace

RunError run_error(int code, CallSite where) {
    if (code <= 0 || code > 255) code = error::illegal_function_call;
    const std::uint32_t site = call_site_hash(where.file, where.line);
    return RunError{static_cast<ErrorCode>(code), static_cast<std::uint16_t>(site >> 16),
                    static_cast<std::uint16_t>(site & 0xFFFF)};
}

void raise_error(int code, CallSite where) { throw run_error(code, where); }

std::string_view message_text(ErrorCode code) {
    for (const auto& entry : catalogue)
        if (entry.code == code) return entry.message;
    return "Unprintable error";
}

std::string error_report_text(const RunError& error) {
    char address[10];
    std::snprintf(address, sizeof address, "%04X:%04X", error.segment, error.offset);
    std::string report = "\r\n";
    report += message_text(error.code);
    report += " in ";
    report += "module ";
    report += module_name;
    report += " at address ";
    report += address;
    report += "\r\n";
    return report;
}

}  // namespace zolt::console
