#pragma once
// The host: everything the program needs of the operating system, as small
// interfaces. The console and the calendar reach the machine only through
// these; the Linux host implements them, and tests script them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.hpp"

namespace zolt::platform {

struct Position {
    int row;     // 1-based
    int column;  // 1-based
    friend bool operator==(const Position&, const Position&) = default;
};

enum class CursorShape { Underline, Block };

// The text display. The console keeps the screen model; the display mirrors
// it. Rows and columns are 1-based. Nothing is shown until flush().
struct Display {
    virtual ~Display() = default;
    virtual int columns() const = 0;
    virtual int rows() const = 0;
    // Where the cursor stood when the program started; nullopt when unknown.
    virtual std::optional<Position> start_cursor() = 0;
    // Show bytes in consecutive cells of one row, from (row, column) on; the
    // caller keeps them inside the row. Each byte is shown as its PC glyph.
    virtual void write_cells(int row, int column, std::string_view bytes) = 0;
    // Rows top..bottom move up by one; the bottom row becomes blank.
    virtual void scroll_up(int top_row, int bottom_row) = 0;
    // The whole display becomes blank, the last row included.
    virtual void clear() = 0;
    // Where the cursor is to be shown; column may be columns() + 1 ("beyond
    // the last column"), which is shown on the last column.
    virtual void move_cursor(int row, int column) = 0;
    virtual void set_cursor(bool visible, CursorShape shape) = 0;
    virtual void bell() = 0;
    // Send everything collected so far to the display in one piece.
    virtual void flush() = 0;
};

// A keystroke as the PC keyboard delivers it: a character code and a scan
// code. A key without a character has code 0 and its scan code (Left: 0, 75);
// Ctrl-Break is code 0, scan 0.
struct Key {
    std::uint8_t code = 0;
    std::uint8_t scan = 0;
    friend bool operator==(const Key&, const Key&) = default;
};

// What the keyboard gives: a key, a typed character the PC cannot type, or
// (from a wait only) the word that the display changed under the program.
struct KeyboardEvent {
    enum class Kind {
        Key,  // a PC key
        // A typed character that the PC's code page lacks: no PC key gives
        // it, so the line editor rings the bell for it; it ends a pause as
        // every key does.
        Untypeable,
        // No key: the display changed under the program (its size, or the
        // terminal given back after a stop). The display has its new size,
        // and everything on it is to be drawn again from the model.
        DisplayChanged,
    };
    constexpr KeyboardEvent(Key typed) : key(typed) {}  // a key is an event, so not explicit
    constexpr explicit KeyboardEvent(Kind what) : kind(what) {}
    Kind kind = Kind::Key;
    Key key{};  // for Key
    friend bool operator==(const KeyboardEvent&, const KeyboardEvent&) = default;
};

struct Keyboard {
    virtual ~Keyboard() = default;
    // A waiting key (or untypeable character), taken out of the buffer;
    // nullopt at once when none waits.
    virtual std::optional<KeyboardEvent> poll() = 0;
    // Blocks until a key comes (never spins), or the display changed.
    virtual KeyboardEvent wait() = 0;
    // Drop every key typed so far.
    virtual void discard_typeahead() = 0;
    // Without waiting and without reading a key: whether the display changed
    // under the program since a wait last told, as a wait tells it
    // (DisplayChanged). For a console whose keys come from standard input,
    // when its read says the terminal changed.
    virtual bool display_changed() = 0;
};

// What a read of standard input gives.
struct InputByte {
    enum class Kind {
        Byte,
        End,  // the end of input, or it is closed
        // No byte: Ctrl-C at the terminal, which the terminal sent as a
        // signal (its signal keys work while its keyboard is not read).
        Break,
        // No byte: the program went on after a stop, so the display may
        // have changed (Keyboard::display_changed tells).
        TerminalChanged,
    };
    Kind kind = Kind::End;
    std::uint8_t byte = 0;  // for Byte
    friend bool operator==(const InputByte&, const InputByte&) = default;
};

// Standard input and output, for when they are not the console.
struct StandardStreams {
    virtual ~StandardStreams() = default;
    // Whether each handle is the console; asked once at start, output first.
    virtual bool output_is_console() = 0;
    virtual bool input_is_console() = 0;
    // One character of standard input, as its byte of the PC's code page,
    // waiting for it; or its end (or it is closed), or what came instead
    // while it waited.
    virtual InputByte read_byte() = 0;
    // Bytes to standard output, each the character it is in the PC's code
    // page. Never fails; waiting for a pipe or terminal to take them, it may
    // throw Terminated.
    virtual void write(std::string_view bytes) = 0;
};

struct OpenedFile {
    int handle = -1;
    bool existed = false;           // an existing file was opened (not created)
    bool character_device = false;  // the name is a character device, not a disk file
    ErrorCode error = error::none;  // none on success
};

struct WriteResult {
    std::size_t written = 0;
    ErrorCode error = error::none;  // none when the operating system took the write
};

struct FoundFile {
    std::string name;               // the host's name of the first match; empty when none
    ErrorCode error = error::none;  // a device failure while searching
};

// The file system, seen through full PC names ("C:\WORK\YEAR.TXT"). Drive C is
// the only drive; "\" and "/" both separate components.
struct FileSystem {
    virtual ~FileSystem() = default;
    virtual bool drive_exists(char drive_letter) = 0;
    // The current directory of the drive: the names of its directories from
    // the root down ({"home", "ann"}; none at the root), each as the host
    // names it, so that a name holding a "\" is still one directory; nullopt
    // when it cannot be read.
    virtual std::optional<std::vector<std::string>> current_directory(char drive_letter) = 0;
    // The first ordinary file in the pattern's directory whose name matches
    // the pattern's last component, matched the PC's way ignoring case.
    virtual FoundFile find_first(std::string_view full_pattern) = 0;
    // Open for writing without emptying; a missing file is created. A name
    // find_first looked up is opened by that lookup: found missing, it is
    // created without following anything that appeared there meanwhile;
    // found, only the very file found is opened, anything else there now
    // refused with error::path_file_access_error.
    virtual OpenedFile open_output(std::string_view full_name) = 0;
    virtual ErrorCode truncate(int handle) = 0;
    virtual WriteResult write(int handle, std::string_view bytes) = 0;
    virtual ErrorCode close(int handle) = 0;
};

struct OpenedPrinter {
    int handle = -1;
    bool spooled = false;           // a job for the print spooler, not a port device
    ErrorCode error = error::none;  // none on success
};

// Printer ports 1 to 3: the port's device, or else a job for the print
// spooler's destination of that port.
struct PrinterPorts {
    virtual ~PrinterPorts() = default;
    // error::device_unavailable when the port has neither.
    virtual OpenedPrinter open(int port) = 0;
    // A port device takes the bytes one byte per write; a spooler job takes
    // them whole.
    virtual ErrorCode write(int handle, std::string_view bytes) = 0;
    // A spooler job is submitted: error::device_fault when the spooler did
    // not take it.
    virtual ErrorCode close(int handle) = 0;
};

struct CivilDate {
    int year;
    int month;  // 1..12
    int day;    // 1..31
};

struct Clock {
    virtual ~Clock() = default;
    virtual CivilDate today() = 0;  // local date
};

struct Process {
    virtual ~Process() = default;
    // A short fixed sleep before the error report's key wait.
    virtual void sleep_briefly() = 0;
    // Ends the process with the status, the terminal restored. Never returns.
    [[noreturn]] virtual void exit(int status) = 0;
    // Ends the process by the signal it was told to end by (see Terminated),
    // the terminal restored. Never returns.
    [[noreturn]] virtual void end_by_signal(int signal_number) = 0;
};

// Thrown by a host call that waits (for a key, for standard input, for the
// display, standard output or a device to take bytes, for a FIFO's reader)
// when the process has been told to end (SIGTERM, SIGHUP, SIGQUIT or another
// signal that ends a process): the program closes its output channel, so
// nothing held for a file is lost, and ends by that signal. Once told to
// end, nothing waits any more.
struct Terminated {
    int signal_number;
};

// The machine as the program sees it.
struct Host {
    Display& display;
    Keyboard& keyboard;
    StandardStreams& streams;
    FileSystem& files;
    PrinterPorts& printers;
    Clock& clock;
    Process& process;
};

}  // namespace zolt::platform
