#pragma once
// A scripted host for unit tests of the console and calendar logic: a display
// that mirrors what it is told into its own grid, keys typed in batches,
// standard streams held in strings, files and printers held in memory, a
// fixed date, and an exit that throws. Nothing of it touches the machine.

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "platform/host.hpp"

namespace zolt::testing {

// Thrown by ScriptedProcess::exit, so a test sees how the program ended.
struct ProgramExit {
    int status;
};

struct ScriptedDisplay final : platform::Display {
    ScriptedDisplay(int columns = 80, int rows = 25,
                    std::optional<platform::Position> start = platform::Position{1, 1});

    int columns() const override { return columns_; }
    int rows() const override { return rows_; }
    std::optional<platform::Position> start_cursor() override { return start_; }
    void write_cells(int row, int column, std::string_view bytes) override;  // counted in cell_writes
    void scroll_up(int top_row, int bottom_row) override;
    void clear() override;
    void move_cursor(int row, int column) override;
    void set_cursor(bool visible, platform::CursorShape shape) override;
    void bell() override { ++bells; }
    void flush() override { ++flushes; }

    // The terminal takes a new size; what it shows then is left as noise
    // ('~' everywhere), which only drawing everything again replaces.
    void resize(int columns, int rows);

    // Row `row` (1-based) as text, trailing blanks kept.
    std::string row_text(int row) const;
    // Row `row` with trailing blanks removed.
    std::string trimmed_row(int row) const;

    int columns_;
    int rows_;
    std::optional<platform::Position> start_;
    std::vector<std::string> grid;  // rows_ strings of columns_ bytes
    platform::Position cursor{1, 1};
    bool cursor_visible = false;
    platform::CursorShape cursor_shape = platform::CursorShape::Underline;
    int bells = 0;
    int flushes = 0;
    int cell_writes = 0;
};

// Keys arrive in batches: poll() sees the keys of the current batch only, as
// if typed ahead; wait() takes the next batch when the current one is empty.
// A batch may hold the other events a wait gives (a display change, an
// untypeable character).
struct ScriptedKeyboard final : platform::Keyboard {
    std::optional<platform::KeyboardEvent> poll() override;
    // Calls on_wait first; throws std::logic_error when the script is exhausted.
    platform::KeyboardEvent wait() override;
    void discard_typeahead() override;
    // Once after display_change_untold is set: true, with on_display_change
    // run first (a test resizes the display there).
    bool display_changed() override;

    // One batch of keys typed together.
    void type(std::vector<platform::KeyboardEvent> keys);
    // One batch of character keys, one key per byte.
    void type(std::string_view characters);

    // Whether a key of the script is left, in any batch.
    bool keys_left() const;

    std::deque<std::deque<platform::KeyboardEvent>> batches;
    int discards = 0;
    // Called at every wait, before the key is taken: a test looks at the
    // display as the program waits, or ends the wait its own way by throwing.
    std::function<void()> on_wait;
    bool display_change_untold = false;
    std::function<void()> on_display_change;
};

// The events of a wait that are no keys.
inline const platform::KeyboardEvent display_changed{platform::KeyboardEvent::Kind::DisplayChanged};
inline const platform::KeyboardEvent untypeable{platform::KeyboardEvent::Kind::Untypeable};

struct ScriptedStreams final : platform::StandardStreams {
    bool output_is_console() override { return output_console; }
    bool input_is_console() override { return input_console; }
    platform::InputByte read_byte() override;
    void write(std::string_view bytes) override { output += bytes; }

    bool input_console = true;
    bool output_console = true;
    std::string input;
    std::size_t input_position = 0;
    // What a read gives, once, before the byte at the position: a break or
    // a change of the terminal instead of a byte.
    std::map<std::size_t, platform::InputByte::Kind> instead_of_byte;
    std::string output;
};

// Drives with files held in memory, by the full names the program gives
// them ("C:\WORK\YEAR.TXT"); drive C, its current directory \WORK, unless a
// test gives others. Each step can be made to fail with the code a test gives.
struct ScriptedFileSystem final : platform::FileSystem {
    struct Entry {
        std::string bytes;              // what the file holds, or what a device was sent
        bool character_device = false;  // a device with a file's name: no disk file
    };

    bool drive_exists(char drive_letter) override { return drives.contains(drive_letter); }
    // The drive's directory as its names: "\\WORK\\CAL" is WORK and CAL.
    std::optional<std::vector<std::string>> current_directory(char drive_letter) override;
    // The first file in byte order of the pattern's directory whose name the
    // pattern's last component matches as a plain glob ("*" any run, "?" any
    // one character). The PC's own matching is the Linux file system's.
    platform::FoundFile find_first(std::string_view full_pattern) override;
    // A missing name is created, empty.
    platform::OpenedFile open_output(std::string_view full_name) override;
    ErrorCode truncate(int handle) override;
    // Takes what the free space holds: a short write, without a code, once it is used up.
    platform::WriteResult write(int handle, std::string_view bytes) override;
    ErrorCode close(int handle) override;

    const std::string& bytes_of(const std::string& full_name) const { return entries.at(full_name).bytes; }

    // Each drive and its current directory; nullopt: it cannot be read.
    std::map<char, std::optional<std::string>> drives{{'C', "\\WORK"}};
    std::map<std::string, Entry> entries;   // by full name, in byte order
    std::optional<std::size_t> free_space;  // nullopt: no limit

    // Failures, where a test scripts them.
    std::map<std::string, ErrorCode> open_failures;  // by full name
    ErrorCode search_failure = error::none;
    ErrorCode truncate_failure = error::none;
    ErrorCode write_failure = error::none;
    ErrorCode close_failure = error::none;

    // What the program did.
    std::vector<std::string> searches;        // every pattern find_first was given
    std::map<int, std::string> open_handles;  // each open handle's full name
    std::vector<std::size_t> write_sizes;     // of every write, in order
    int next_handle = 3;
};

// Printer ports 1 to 3, each a device that keeps what it takes, or a
// spooler job; a port's handle is its number.
struct ScriptedPrinterPorts final : platform::PrinterPorts {
    struct Port {
        bool present = true;  // false: no device and no spooler behind it
        bool spooled = false;
        std::vector<std::string> writes;  // each write as it came, a failing one too
        std::string received;             // what the port took
        // Every write after the first writes_before_failure fails with this.
        ErrorCode write_failure = error::none;
        std::size_t writes_before_failure = 0;
        ErrorCode close_result = error::none;
        bool is_open = false;
        int closes = 0;
    };

    platform::OpenedPrinter open(int port) override;
    ErrorCode write(int handle, std::string_view bytes) override;
    ErrorCode close(int handle) override;

    Port& port(int number) { return ports.at(static_cast<std::size_t>(number - 1)); }

    std::array<Port, 3> ports;
};

struct ScriptedClock final : platform::Clock {
    platform::CivilDate today() override { return date; }
    platform::CivilDate date{2024, 2, 14};
};

struct ScriptedProcess final : platform::Process {
    void sleep_briefly() override { ++sleeps; }
    [[noreturn]] void exit(int status) override { throw ProgramExit{status}; }
    // As a shell reports it: 128 + the signal's number.
    [[noreturn]] void end_by_signal(int signal_number) override { throw ProgramExit{128 + signal_number}; }
    int sleeps = 0;
};

// The parts above bundled as a Host.
struct ScriptedHost {
    explicit ScriptedHost(int columns = 80, int rows = 25,
                          std::optional<platform::Position> start = platform::Position{1, 1});

    ScriptedDisplay display;
    ScriptedKeyboard keyboard;
    ScriptedStreams streams;
    ScriptedFileSystem files;
    ScriptedPrinterPorts printers;
    ScriptedClock clock;
    ScriptedProcess process;
    platform::Host host;
};

// Key helpers: a character key, and an extended key by scan code.
platform::Key char_key(std::uint8_t code);
platform::Key scan_key(std::uint8_t scan);

namespace keys {
inline constexpr platform::Key enter{13, 28};
inline constexpr platform::Key escape{27, 1};
inline constexpr platform::Key backspace{8, 14};
inline constexpr platform::Key tab{9, 15};
inline constexpr platform::Key ctrl_c{3, 46};
inline constexpr platform::Key ctrl_break{0, 0};
inline constexpr platform::Key left{0, 75};
inline constexpr platform::Key right{0, 77};
inline constexpr platform::Key up{0, 72};
inline constexpr platform::Key down{0, 80};
inline constexpr platform::Key home{0, 71};
inline constexpr platform::Key end{0, 79};
inline constexpr platform::Key insert{0, 82};
inline constexpr platform::Key del{0, 83};
inline constexpr platform::Key ctrl_left{0, 115};
inline constexpr platform::Key ctrl_right{0, 116};
inline constexpr platform::Key ctrl_end{0, 117};
inline constexpr platform::Key ctrl_page_down{0, 118};
inline constexpr platform::Key ctrl_home{0, 119};
inline constexpr platform::Key f1{0, 59};
}  // namespace keys

}  // namespace zolt::testing
