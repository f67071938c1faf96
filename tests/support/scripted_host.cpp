/*
 * Plays the machine in memory for the program under test. Display calls change a grid of strings,
 * keys come from queued batches, and files and printers keep the bytes they are sent. Tests script
 * failures and read results through public fields. Misuse, such as writing outside the display or
 * using a handle that is not open, throws std::logic_error instead of returning a code.
 */
#include "support/scripted_host.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace zolt::testing {
namespace {

// The index of a 1-based row or column.
std::size_t index(int one_based) { return static_cast<std::size_t>(one_based - 1); }

}  // namespace

ScriptedDisplay::ScriptedDisplay(int columns, int rows, std::optional<platform::Position> start)
    : columns_(columns),
      rows_(rows),
      start_(start),
      grid(static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(columns), ' ')) {}

void ScriptedDisplay::write_cells(int row, int column, std::string_view bytes) {
    // The last cell must fit too: on 80 columns, 10 bytes at column 71 end at 80, while at column
    // 72 they would end at 81 and throw.
    if (row < 1 || row > rows_ || column < 1 || column - 1 + static_cast<int>(bytes.size()) > columns_)
        throw std::logic_error("write_cells outside the display");
    grid[index(row)].replace(index(column), bytes.size(), bytes);
    ++cell_writes;
}

void ScriptedDisplay::scroll_up(int top_row, int bottom_row) {
    // Going downwards, each row is copied before it is itself overwritten; rows outside the region
    // stay as they are.
    for (int r = top_row; r < bottom_row; ++r) grid[index(r)] = grid[index(r + 1)];
    grid[index(bottom_row)].assign(static_cast<std::size_t>(columns_), ' ');
}

void ScriptedDisplay::clear() {
    for (auto& row : grid) row.assign(static_cast<std::size_t>(columns_), ' ');
}

void ScriptedDisplay::resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    grid.assign(static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(columns), '~'));
}

void ScriptedDisplay::move_cursor(int row, int column) { cursor = {row, column}; }

void ScriptedDisplay::set_cursor(bool visible, platform::CursorShape shape) {
    cursor_visible = visible;
    cursor_shape = shape;
}

std::string ScriptedDisplay::row_text(int row) const { return grid.at(index(row)); }

std::string ScriptedDisplay::trimmed_row(int row) const {
    std::string text = row_text(row);
    // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
    // is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::optional<platform::KeyboardEvent> ScriptedKeyboard::poll() {
    // An emptied batch stays in front until wait drops it, so poll does not reach the keys of a
    // later batch.
    if (batches.empty() || batches.front().empty()) return std::nullopt;
    const platform::KeyboardEvent key = batches.front().front();
    batches.front().pop_front();
    return key;
}

platform::KeyboardEvent ScriptedKeyboard::wait() {
    // Run before the batches are looked at, so the callback can still type the key this wait
    // takes.
    if (on_wait) on_wait();
    while (!batches.empty() && batches.front().empty()) batches.pop_front();
    if (batches.empty()) throw std::logic_error("the program waited for a key that was never typed");
    return *poll();
}

bool ScriptedKeyboard::keys_left() const {
    for (const auto& batch : batches)
        if (!batch.empty()) return true;
    return false;
}

void ScriptedKeyboard::discard_typeahead() {
    ++discards;
    if (!batches.empty()) batches.front().clear();
}

bool ScriptedKeyboard::display_changed() {
    // The flag is cleared before the callback runs, so the callback may set it again for the next
    // call.
    if (!std::exchange(display_change_untold, false)) return false;
    if (on_display_change) on_display_change();
    return true;
}

void ScriptedKeyboard::type(std::vector<platform::KeyboardEvent> keys) {
    batches.emplace_back(keys.begin(), keys.end());
}

void ScriptedKeyboard::type(std::string_view characters) {
    std::vector<platform::KeyboardEvent> keys;
    for (const char c : characters) keys.push_back(char_key(static_cast<unsigned char>(c)));
    type(std::move(keys));
}

platform::InputByte ScriptedStreams::read_byte() {
    if (const auto instead = instead_of_byte.find(input_position); instead != instead_of_byte.end()) {
        const platform::InputByte::Kind kind = instead->second;
        // Erased once used and without moving input_position, so the next read goes on to the byte
        // at this position.
        instead_of_byte.erase(instead);
        return {kind};
    }
    if (input_position >= input.size()) return {};
    return {platform::InputByte::Kind::Byte, static_cast<std::uint8_t>(input[input_position++])};
}

// An unknown drive or an unreadable directory gives nullopt, while the root "\" gives an empty
// list. For "\WORK\CAL" the leading separator yields an empty piece that is skipped, then come
// WORK and CAL.
std::optional<std::vector<std::string>> ScriptedFileSystem::current_directory(char drive_letter) {
    const auto drive = drives.find(drive_letter);
    if (drive == drives.end() || !drive->second) return std::nullopt;
    std::vector<std::string> names;
    std::string_view rest = *drive->second;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\\'), rest.size());
        if (end > 0) names.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return names;
}

namespace {

bool glob_matches(std::string_view pattern, std::string_view name) {
    if (pattern.empty()) return name.empty();
    // A star matches nothing, or takes one character and tries again: in "*.TXT" against
    // "YEAR.TXT" it takes four. Matching is case-sensitive.
    if (pattern.front() == '*')
        return glob_matches(pattern.substr(1), name) || (!name.empty() && glob_matches(pattern, name.substr(1)));
    return !name.empty() && (pattern.front() == '?' || pattern.front() == name.front()) &&
           glob_matches(pattern.substr(1), name.substr(1));
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Where the last component of a full name begins.
std::size_t last_component(std::string_view full_name) {
    // Gives 8 for "C:\WORK\YEAR.TXT", and 0 for a name without separators.
    const std::size_t separator = full_name.find_last_of("\\/");
    return separator == std::string_view::npos ? 0 : separator + 1;
}

// The same directory, whichever separators each name has.
bool same_directory(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return x == y || (is_separator(x) && is_separator(y)); });
}

}  // namespace

platform::FoundFile ScriptedFileSystem::find_first(std::string_view full_pattern) {
    searches.emplace_back(full_pattern);
    if (search_failure != error::none) return {{}, search_failure};
    const std::size_t cut = last_component(full_pattern);
    for (const auto& [name, entry] : entries) {
        const std::size_t at = last_component(name);
        if (entry.character_device ||
            !same_directory(std::string_view(name).substr(0, at), full_pattern.substr(0, cut)))
            continue;
        if (glob_matches(full_pattern.substr(cut), std::string_view(name).substr(at))) return {name.substr(at)};
    }
    return {};
}

platform::OpenedFile ScriptedFileSystem::open_output(std::string_view full_name) {
    const std::string name(full_name);
    // A scripted failure leaves no entry behind and uses up no handle.
    if (const auto failure = open_failures.find(name); failure != open_failures.end())
        return {.error = failure->second};
    // An existing file keeps its bytes here; emptying it is left to truncate.
    const auto [entry, created] = entries.try_emplace(name);
    const int handle = next_handle++;
    open_handles[handle] = name;
    return {handle, !created, entry->second.character_device, error::none};
}

namespace {

// The entry an open handle is on; the program never uses a handle it closed.
ScriptedFileSystem::Entry& entry_of(ScriptedFileSystem& files, int handle) {
    const auto open = files.open_handles.find(handle);
    if (open == files.open_handles.end()) throw std::logic_error("a file handle that is not open");
    return files.entries.at(open->second);
}

}  // namespace

ErrorCode ScriptedFileSystem::truncate(int handle) {
    Entry& entry = entry_of(*this, handle);
    if (truncate_failure == error::none) entry.bytes.clear();
    return truncate_failure;
}

platform::WriteResult ScriptedFileSystem::write(int handle, std::string_view bytes) {
    Entry& entry = entry_of(*this, handle);
    write_sizes.push_back(bytes.size());
    if (write_failure != error::none) return {0, write_failure};
    // With 5 bytes free, a write of 8 takes 5 and reports 5 without an error; the next takes 0.
    const std::size_t taken = std::min(bytes.size(), free_space.value_or(bytes.size()));
    if (free_space) *free_space -= taken;
    entry.bytes += bytes.substr(0, taken);
    return {taken, error::none};
}

ErrorCode ScriptedFileSystem::close(int handle) {
    // Called only for its check that the handle is open. The handle is gone afterwards even if
    // close_failure is returned.
    entry_of(*this, handle);
    open_handles.erase(handle);
    return close_failure;
}

platform::OpenedPrinter ScriptedPrinterPorts::open(int number) {
    // The range is tested first because port would throw std::out_of_range for a number outside
    // it.
    if (number < 1 || number > static_cast<int>(ports.size()) || !port(number).present)
        return {-1, false, error::device_unavailable};
    Port& opened = port(number);
    if (opened.is_open) throw std::logic_error("a printer port opened twice");
    opened.is_open = true;
    return {number, opened.spooled, error::none};
}

namespace {

ScriptedPrinterPorts::Port& open_port(ScriptedPrinterPorts& printers, int handle) {
    if (handle < 1 || handle > static_cast<int>(printers.ports.size()) || !printers.port(handle).is_open)
        throw std::logic_error("a printer handle that is not open");
    return printers.port(handle);
}

}  // namespace

ErrorCode ScriptedPrinterPorts::write(int handle, std::string_view bytes) {
    Port& port = open_port(*this, handle);
    port.writes.emplace_back(bytes);
    // This write is already in the list: with writes_before_failure at 2, the third makes the size
    // 3 and fails. The list is kept across close and open, so the count goes on.
    if (port.write_failure != error::none && port.writes.size() > port.writes_before_failure) return port.write_failure;
    port.received += bytes;
    return error::none;
}

ErrorCode ScriptedPrinterPorts::close(int handle) {
    Port& port = open_port(*this, handle);
    port.is_open = false;
    ++port.closes;
    return port.close_result;
}

// host is declared last in the class, so the parts it is given are built by then.
ScriptedHost::ScriptedHost(int columns, int rows, std::optional<platform::Position> start)
    : display(columns, rows, start), host{display, keyboard, streams, files, printers, clock, process} {}

// The unused half is 0, so char_key(0) has the same two values as keys::ctrl_break.
platform::Key char_key(std::uint8_t code) { return {code, 0}; }
platform::Key scan_key(std::uint8_t scan) { return {0, scan}; }

}  // namespace zolt::testing
