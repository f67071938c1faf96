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

// A file that failed is closed and the channel released, so that the close
// at the end of the program has nothing left to write; a close failure is
// ignored because a failure is already being raised.
[[noreturn]] void fail_file(Console& console, ErrorCode code) {
    console.host.files.close(console.channel.handle);
    console.channel = OutputChannel{};
    raise_error(code);
}

void open_printer(Console& console, int port) {
    const platform::OpenedPrinter device = console.host.printers.open(port);
    if (device.error != error::none) raise_error(device.error);
    console.channel.kind = ChannelKind::Printer;
    console.channel.port = port;
    console.channel.width = printer_width;
    console.channel.handle = device.handle;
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

// The buffer goes to the file; an existing file is cut to length 0 first.
void write_block(Console& console) {
    OutputChannel& channel = console.channel;
    platform::FileSystem& files = console.host.files;
    if (channel.truncate_pending) {
        channel.truncate_pending = false;
        if (const ErrorCode code = files.truncate(channel.handle); code != error::none) fail_file(console, code);
    }
    const std::string_view block(channel.buffer.data(), channel.fill);
    channel.fill = 0;
    const platform::WriteResult result = files.write(channel.handle, block);
    if (result.error == error::none && result.written == block.size()) return;
    // A character device that refuses bytes or takes fewer fails as a device;
    // a disk that takes fewer than given is full.
    if (channel.character_device) fail_file(console, error::device_io_error);
    fail_file(console, result.error != error::none ? result.error : error::disk_full);
}

void file_bytes(Console& console, std::string_view bytes) {
    OutputChannel& channel = console.channel;
    if (channel.character_device) {
        for (char byte : bytes) {
            if (byte == end_of_file_mark) continue;
            channel.buffer[channel.fill++] = byte;
            if (channel.fill == channel.buffer.size()) write_block(console);
        }
        return;
    }
    // A disk file takes every byte: whole runs go into the block at once.
    while (!bytes.empty()) {
        const std::size_t room = channel.buffer.size() - channel.fill;
        const std::size_t run = std::min(room, bytes.size());
        std::copy_n(bytes.data(), run, channel.buffer.data() + channel.fill);
        channel.fill += run;
        bytes.remove_prefix(run);
        if (channel.fill == channel.buffer.size()) write_block(console);
    }
}

void printer_send(Console& console, char byte) {
    const ErrorCode code = console.host.printers.write(console.channel.handle, std::string_view(&byte, 1));
    if (code != error::none) raise_error(code);
}

// A carriage return is followed by a line feed at once, and the line feed
// of the line end that comes next is then not sent.
void printer_carriage_return(Console& console, PrinterPort& port) {
    printer_send(console, carriage_return);
    port.column = 0;
    printer_send(console, line_feed);
    port.after_carriage_return = true;
}

void printer_byte(Console& console, char byte) {
    PrinterPort& port = console.ports[console.channel.port];
    if (byte == carriage_return) {
        printer_carriage_return(console, port);
        return;
    }
    printer_send(console, byte);
    port.after_carriage_return = false;
    if (static_cast<unsigned char>(byte) >= 32) {
        if (++port.column == console.channel.width) printer_carriage_return(console, port);
    } else if (byte == backspace && port.column > 0) {
        --port.column;
    }
}

void put_bytes(Console& console, std::string_view bytes) {
    switch (console.channel.kind) {
        case ChannelKind::Screen: screen_write(console, bytes); break;
        case ChannelKind::Printer:
            for (char byte : bytes) printer_byte(console, byte);
            break;
        case ChannelKind::DiskFile: file_bytes(console, bytes); break;
        case ChannelKind::Closed: break;
    }
}

// The carriage return of a line end brings its line feed with it on a
// printer, so the line end's own line feed is not sent after it.
void printer_line_end(Console& console) {
    printer_byte(console, carriage_return);
    if (!console.ports[console.channel.port].after_carriage_return) printer_byte(console, line_feed);
}

void put_line_end(Console& console) {
    switch (console.channel.kind) {
        case ChannelKind::Screen: put_bytes(console, "\r"); break;
        case ChannelKind::Printer: printer_line_end(console); break;
        default: put_bytes(console, "\r\n"); break;
    }
}

int channel_column(const Console& console) {
    switch (console.channel.kind) {
        case ChannelKind::Screen: return console.screen.column - 1;
        case ChannelKind::Printer: return console.ports[console.channel.port].column;
        default: return 0;
    }
}

// The fit rule, then the text.
void put_text(Console& console, std::string_view text) {
    if (console.channel.kind == ChannelKind::Closed) raise_error(error::bad_file_name_or_number);
    const int width = console.channel.width;
    const int column = channel_column(console);
    if (width != 0 && column != 0 && column + static_cast<long>(text.size()) > width) put_line_end(console);
    put_bytes(console, text);
}

// A character device gets each byte by the end of the write that holds it.
void pass_on(Console& console) {
    const OutputChannel& channel = console.channel;
    if (channel.kind == ChannelKind::DiskFile && channel.character_device && channel.fill > 0) write_block(console);
}

}  // namespace

void open_output(Console& console, std::string_view name) {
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

void write_text(Console& console, std::string_view text) {
    put_text(console, text);
    pass_on(console);
}

void write_line(Console& console, std::string_view text) {
    put_text(console, text);
    put_line_end(console);
    pass_on(console);
}

void close_all_channels(Console& console) {
    OutputChannel& channel = console.channel;
    switch (channel.kind) {
        case ChannelKind::Closed: return;
        case ChannelKind::Screen: break;
        case ChannelKind::Printer: console.host.printers.close(channel.handle); break;
        case ChannelKind::DiskFile: {
            // An existing file to which nothing was written stays as it was.
            if (channel.fill > 0) write_block(console);
            const int handle = channel.handle;
            const bool character_device = channel.character_device;
            channel = OutputChannel{};
            const ErrorCode code = console.host.files.close(handle);
            if (code != error::none) raise_error(character_device ? error::device_io_error : code);
            return;
        }
    }
    channel = OutputChannel{};
}

}  // namespace zolt::console
