#pragma once
// Output channel 1: the screen device, a printer port or a disk file.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "console/errors.hpp"

namespace zolt::console {

struct Console;

enum class ChannelKind { Closed, Screen, Printer, DiskFile };

inline constexpr std::size_t file_block_size = 512;

// Per printer port, kept for the whole run whichever port channel 1 is on.
struct PrinterPort {
    int column = 0;
};

struct OutputChannel {
    ChannelKind kind = ChannelKind::Closed;
    int port = 0;                                // Printer: 1..3
    int width = 0;                               // 0: no width
    int handle = -1;                             // host handle of a printer or file
    bool spooled = false;                        // Printer that is a spooler job: its bytes go in blocks
    bool character_device = false;               // DiskFile whose name is a character device
    bool truncate_pending = false;               // DiskFile that existed: cut before the first block
    std::string full_name;                       // DiskFile
    std::array<char, file_block_size> buffer{};  // DiskFile, spooled Printer
    std::size_t fill = 0;
    std::array<PrinterPort, 4> ports{};  // 1..3; not reset when the channel closes
};

// These the calendar calls: a failure is reported at the caller (see
// reported_at).
void open_output(Console& console, std::string_view name, CallSite caller = CallSite::here());
void write_text(Console& console, std::string_view text, CallSite caller = CallSite::here());
void write_line(Console& console, std::string_view text, CallSite caller = CallSite::here());
void close_all_channels(Console& console);

// The bytes that, inside a text, end a line as write_line does: a carriage
// return on the screen and on a printer (where a carriage return brings its
// line feed), a carriage return and a line feed in a file.
std::string_view line_end_text(const OutputChannel& channel);

}  // namespace zolt::console
