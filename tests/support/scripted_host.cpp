#include "support/scripted_host.hpp"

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
    if (row < 1 || row > rows_ || column < 1 || column - 1 + static_cast<int>(bytes.size()) > columns_)
        throw std::logic_error("write_cells outside the display");
    grid[index(row)].replace(index(column), bytes.size(), bytes);
    ++cell_writes;
}

void ScriptedDisplay::scroll_up(int top_row, int bottom_row) {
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
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::optional<platform::KeyboardEvent> ScriptedKeyboard::poll() {
    if (batches.empty() || batches.front().empty()) return std::nullopt;
    const platform::KeyboardEvent key = batches.front().front();
    batches.front().pop_front();
    return key;
}

platform::KeyboardEvent ScriptedKeyboard::wait() {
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
        instead_of_byte.erase(instead);
        return {kind};
    }
    if (input_position >= input.size()) return {};
    return {platform::InputByte::Kind::Byte, static_cast<std::uint8_t>(input[input_position++])};
}

namespace {

// The machine's port devices but never its print spooler: a unit test
// prints nothing on a real queue.
platform::PrinterDevices devices_without_spooler() {
    platform::PrinterDevices devices = platform::default_printer_devices();
    devices.spooler = false;
    return devices;
}

}  // namespace

ScriptedHost::ScriptedHost(int columns, int rows, std::optional<platform::Position> start)
    : display(columns, rows, start), printers(devices_without_spooler()), host{display,  keyboard, streams, files,
                                                                               printers, clock,    process} {}

platform::Key char_key(std::uint8_t code) { return {code, 0}; }
platform::Key scan_key(std::uint8_t scan) { return {0, scan}; }

}  // namespace zolt::testing
