#include "console/output_channel.hpp"

#include <algorithm>
#include <optional>

#include "console/console.hpp"
#include "console/errors.hpp"
#include "console/file_names.hpp"

namespace zolt::console {

namespace {

constexpr char carriage_return = 13;
constexpr char line_feed = 10;
constexpr char backspace = 8;
constexpr char end_of_file_mark = 26;  // never sent to a character device
constexpr int printer_width = 80;

struct DeviceName {
    std::string_view name;
    ChannelKind kind;
    int port;
};

// The devices this program can reach; there is no LPT4.
constexpr DeviceName device_names[] = {
    {"SCRN", ChannelKind::Screen, 0},
    {"LPT1", ChannelKind::Printer, 1},
    {"LPT2", ChannelKind::Printer, 2},
    {"LPT3", ChannelKind::Printer, 3},
};

// A device name: four letters of the table (any case) and ":" fifth.
std::optional<DeviceName> device_name(std::string_view name) {
    if (name.size() < 5 || name[4] != ':') return std::nullopt;
    for (const DeviceName& device : device_names) {
        bool same = true;
        for (std::size_t i = 0; i < 4; ++i) same = same && upper_case(name[i]) == device.name[i];
        if (same) return device;
    }
    return std::nullopt;
}

// Channel 1 becomes closed; the printer ports keep their columns.
void release_channel(OutputChannel& channel) {
    const std::array<PrinterPort, 4> ports = channel.ports;
    channel = OutputChannel{};
    channel.ports = ports;
}

// A file that failed is closed and the channel released, so that the close
// at the end of the program has nothing left to write; a close failure is
// ignored because a failure is already being raised.
[[noreturn]] void fail_file(Console& console, ErrorCode code) {
    console.host.files.close(console.channel.handle);
    release_channel(console.channel);
    raise_error(code);
}

void open_printer(Console& console, int port) {
    const platform::OpenedPrinter device = console.host.printers.open(port);
    if (device.error != error::none) raise_error(device.error);
    console.channel.kind = ChannelKind::Printer;
    console.channel.port = port;
    console.channel.width = printer_width;
    console.channel.handle = device.handle;
    console.channel.spooled = device.spooled;
}

void open_file(Console& console, std::string_view name) {
    FullName full = full_file_name(console.host.files, name);
    if (full.pattern) raise_error(error::bad_file_name);
    const platform::OpenedFile file = console.host.files.open_output(full.text);
    if (file.error != error::none) raise_error(file.error);
    OutputChannel& channel = console.channel;
    channel.kind = ChannelKind::DiskFile;
    channel.handle = file.handle;
    channel.character_device = file.character_device;
    // An existing file keeps its contents until the first block is written.
    channel.truncate_pending = file.existed && !file.character_device;
    channel.full_name = std::move(full.text);
}

// A block goes to the file; an existing file is cut to length 0 first.
void write_block(Console& console, std::string_view block) {
    OutputChannel& channel = console.channel;
    platform::FileSystem& files = console.host.files;
    if (channel.truncate_pending) {
        channel.truncate_pending = false;
        if (const ErrorCode code = files.truncate(channel.handle); code != error::none) fail_file(console, code);
    }
    const platform::WriteResult result = files.write(channel.handle, block);
    if (result.error == error::none && result.written == block.size()) return;
    // A character device that refuses bytes or takes fewer fails as a device;
    // a disk that takes fewer than given is full.
    if (channel.character_device) fail_file(console, error::device_io_error);
    fail_file(console, result.error != error::none ? result.error : error::disk_full);
}

// The buffer's bytes go out as a block, and the buffer is empty again.
void write_buffer(Console& console) {
    OutputChannel& channel = console.channel;
    const std::string_view block(channel.buffer.data(), channel.fill);
    channel.fill = 0;
    write_block(console, block);
}

// Bytes into the block; each block goes out as soon as it is full. Whole
// blocks of a long text go out straight from it, not through the buffer.
void file_bytes(Console& console, std::string_view bytes) {
    OutputChannel& channel = console.channel;
    const std::size_t block_size = channel.buffer.size();
    if (channel.fill > 0) {
        const std::size_t run = std::min(block_size - channel.fill, bytes.size());
        std::copy_n(bytes.data(), run, channel.buffer.data() + channel.fill);
        channel.fill += run;
        bytes.remove_prefix(run);
        if (channel.fill < block_size) return;
        write_buffer(console);
    }
    for (; bytes.size() >= block_size; bytes.remove_prefix(block_size))
        write_block(console, bytes.substr(0, block_size));
    std::copy(bytes.begin(), bytes.end(), channel.buffer.data());
    channel.fill = bytes.size();
}

// A disk file has no width, so a text and its line end go straight into
// the block when they leave it short of full: the common case, kept free of
// calls. false: nothing was written.
inline bool put_into_block(OutputChannel& channel, std::string_view text, bool line_end) {
    const std::size_t size = text.size() + (line_end ? 2 : 0);
    if (channel.kind != ChannelKind::DiskFile || channel.character_device ||
        size >= channel.buffer.size() - channel.fill)
        return false;
    char* end = std::copy(text.begin(), text.end(), channel.buffer.data() + channel.fill);
    if (line_end) {
        end[0] = carriage_return;
        end[1] = line_feed;
    }
    channel.fill += size;
    return true;
}

void put_file(Console& console, std::string_view text, bool line_end) {
    file_bytes(console, text);
    if (line_end) file_bytes(console, "\r\n");
}

// A file name that is a character device gets every byte but code 26, each
// by the end of the write that holds it.
void put_character_device(Console& console, std::string_view text, bool line_end) {
    OutputChannel& channel = console.channel;
    const auto put_bytes = [&](std::string_view bytes) {
        for (const char byte : bytes) {
            if (byte == end_of_file_mark) continue;
            channel.buffer[channel.fill++] = byte;
            if (channel.fill == channel.buffer.size()) write_buffer(console);
        }
    };
    put_bytes(text);
    if (line_end) put_bytes("\r\n");
    if (channel.fill > 0) write_buffer(console);
}

// A spooler job that failed is closed, its own end not reported again, and
// the channel released.
[[noreturn]] void fail_job(Console& console, ErrorCode code) {
    console.host.printers.close(console.channel.handle);
    release_channel(console.channel);
    raise_error(code);
}

void send_job_block(Console& console) {
    OutputChannel& channel = console.channel;
    const std::string_view block(channel.buffer.data(), channel.fill);
    channel.fill = 0;
    if (const ErrorCode code = console.host.printers.write(channel.handle, block); code != error::none) {
        fail_job(console, code);
    }
}

// A port device gets each byte as it comes; a spooler job, a pipe, gets
// them in blocks.
void printer_send(Console& console, char byte) {
    OutputChannel& channel = console.channel;
    if (channel.spooled) {
        channel.buffer[channel.fill++] = byte;
        if (channel.fill == channel.buffer.size()) send_job_block(console);
        return;
    }
    const ErrorCode code = console.host.printers.write(channel.handle, std::string_view(&byte, 1));
    if (code != error::none) raise_error(code);
}

// A carriage return brings its line feed with it at once, so a line end
// on a printer is the carriage return alone.
void printer_carriage_return(Console& console, PrinterPort& port) {
    printer_send(console, carriage_return);
    port.column = 0;
    printer_send(console, line_feed);
}

void printer_byte(Console& console, PrinterPort& port, char byte) {
    if (byte == carriage_return) {
        printer_carriage_return(console, port);
        return;
    }
    printer_send(console, byte);
    if (static_cast<unsigned char>(byte) >= 32) {
        if (++port.column == console.channel.width) printer_carriage_return(console, port);
    } else if (byte == backspace && port.column > 0) {
        --port.column;
    }
}

// The fit rule: a text that would run past the width, on a line already
// begun, starts a new line.
bool runs_past(int column, int width, std::string_view text) {
    return width != 0 && column != 0 && column + static_cast<long>(text.size()) > width;
}

void put_printer(Console& console, std::string_view text, bool line_end) {
    PrinterPort& port = console.channel.ports[static_cast<std::size_t>(console.channel.port)];
    if (runs_past(port.column, console.channel.width, text)) printer_carriage_return(console, port);
    for (const char byte : text) printer_byte(console, port, byte);
    if (line_end) printer_carriage_return(console, port);
}

void put_screen(Console& console, std::string_view text, bool line_end) {
    // On the screen a line end is a single carriage return.
    if (runs_past(console.screen.column - 1, console.channel.width, text)) screen_write(console.screen, "\r");
    screen_write(console.screen, text);
    if (line_end) screen_write(console.screen, "\r");
}

// The fit rule, the text and the line end of one write, in one pass, for
// what the block does not take at once.
void put(Console& console, std::string_view text, bool line_end) {
    switch (console.channel.kind) {
        case ChannelKind::DiskFile:
            if (console.channel.character_device)
                put_character_device(console, text, line_end);
            else
                put_file(console, text, line_end);
            return;
        case ChannelKind::Screen: put_screen(console, text, line_end); return;
        case ChannelKind::Printer: put_printer(console, text, line_end); return;
        case ChannelKind::Closed: raise_error(error::bad_file_name_or_number);
    }
}

// Opening channel 1 on a name: the screen, a printer port or a file.
void open_channel(Console& console, std::string_view name) {
    if (console.channel.kind != ChannelKind::Closed) raise_error(error::file_already_open);
    if (name.empty()) raise_error(error::bad_file_name_or_number);
    const std::optional<DeviceName> device = device_name(name);
    if (!device) {
        open_file(console, name);
    } else if (device->kind == ChannelKind::Screen) {
        console.channel.kind = ChannelKind::Screen;  // nothing written, nothing cleared
        console.channel.width = console.screen.columns;
    } else {
        if (name.size() > 5) raise_error(error::bad_file_name);  // as for LPT1::
        open_printer(console, device->port);
    }
}

}  // namespace

void open_output(Console& console, std::string_view name, CallSite caller) {
    reported_at(caller, [&] { open_channel(console, name); });
}

void write_text(Console& console, std::string_view text, CallSite caller) {
    reported_at(caller, [&] {
        if (!put_into_block(console.channel, text, false)) put(console, text, false);
    });
}

void write_line(Console& console, std::string_view text, CallSite caller) {
    reported_at(caller, [&] {
        if (!put_into_block(console.channel, text, true)) put(console, text, true);
    });
}

std::string_view line_end_text(const OutputChannel& channel) {
    return channel.kind == ChannelKind::Screen || channel.kind == ChannelKind::Printer ? "\r" : "\r\n";
}

void close_all_channels(Console& console) {
    OutputChannel& channel = console.channel;
    switch (channel.kind) {
        case ChannelKind::Closed: return;
        case ChannelKind::Screen: break;
        case ChannelKind::Printer: {
            // A spooler job gets its last block, and its end tells whether
            // the spooler took it.
            if (channel.spooled && channel.fill > 0) send_job_block(console);
            const int handle = channel.handle;
            release_channel(channel);
            const ErrorCode code = console.host.printers.close(handle);
            if (code != error::none) raise_error(code);
            return;
        }
        case ChannelKind::DiskFile: {
            // An existing file to which nothing was written stays as it was.
            if (channel.fill > 0) write_buffer(console);
            const int handle = channel.handle;
            const bool character_device = channel.character_device;
            release_channel(channel);
            const ErrorCode code = console.host.files.close(handle);
            if (code != error::none) raise_error(character_device ? error::device_io_error : code);
            return;
        }
    }
    release_channel(channel);
}

}  // namespace zolt::console
