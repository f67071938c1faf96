#include "platform/linux/process/standard_streams.hpp"

#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/linux/process/signals.hpp"
#include "platform/linux/process/waiting_write.hpp"
#include "platform/linux/terminal/cp437.hpp"

namespace zolt::platform {

namespace {

constexpr std::size_t piece = std::size_t{64} * 1024;
constexpr std::size_t input_block = std::size_t{64} * 1024;

}  // namespace

LinuxStreams::LinuxStreams(int input_handle, int output_handle, int stand_in)
    : input_fd(input_handle), output_fd(output_handle), console_fd(stand_in) {}

namespace {

bool same_terminal(int fd, int other_fd) {
    struct stat a, b;
    return other_fd >= 0 && fstat(fd, &a) == 0 && fstat(other_fd, &b) == 0 && a.st_rdev == b.st_rdev;
}

// The controlling terminal (its session is this process's), or the terminal
// standing in for it. A handle on a file asks the file's file system.
bool is_the_terminal(int fd, int console_fd) {
    const FileSystemCall marked;
    return isatty(fd) == 1 && (tcgetsid(fd) == getsid(0) || same_terminal(fd, console_fd));
}

// What came while standard input was awaited: a break, or the program went
// on after a stop; throws Terminated once the program is told to end.
std::optional<InputByte> what_came_instead() {
    throw_if_ending();
    if (take_break()) return InputByte{InputByte::Kind::Break};
    if (terminal_resumed()) return InputByte{InputByte::Kind::TerminalChanged};
    return std::nullopt;
}

}  // namespace

bool LinuxStreams::output_is_console() {
    if (!output_console) output_console = is_the_terminal(output_fd, console_fd);
    return *output_console;
}

bool LinuxStreams::input_is_console() {
    if (!input_console) input_console = is_the_terminal(input_fd, console_fd);
    return *input_console;
}

namespace {

// Reads more of standard input behind what is there: a block of a regular
// file, else one byte. Nullopt once bytes came; else what came instead (the
// end, a break, the program going on after a stop).
std::optional<InputByte> read_more_input(LinuxStreams& in) {
    if (in.input_fd < 0) in.input_ended = true;
    if (!in.input_in_blocks) {
        struct stat status;
        const FileSystemCall marked;
        in.input_in_blocks = fstat(in.input_fd, &status) == 0 && S_ISREG(status.st_mode);
    }
    if (in.input_used == in.input.size()) {
        in.input.clear();
        in.input_used = 0;
    }
    const std::size_t wanted = *in.input_in_blocks ? input_block : 1;
    while (!in.input_ended) {
        if (const std::optional<InputByte> instead = what_came_instead()) return instead;
        const short ready = wait_beside_signals(in.input_fd, POLLIN, -1);
        // Before the bytes: a Ctrl-C that ended the program writing the input
        // as well comes before the end of input it makes.
        if (const std::optional<InputByte> instead = what_came_instead()) return instead;
        if (ready == 0) continue;  // woken by another signal
        // The block is read into as it is: a string resized to hold it would
        // first be filled with zeros, a cost far above the read's.
        if (!in.read_block) in.read_block = std::make_unique_for_overwrite<char[]>(input_block);
        // A file on a file system that stopped answering holds the read.
        const ssize_t n = [&] {
            const FileSystemCall marked;
            return ::read(in.input_fd, in.read_block.get(), wanted);
        }();
        if (n > 0) {
            in.input.append(in.read_block.get(), static_cast<std::size_t>(n));
            return std::nullopt;
        }
        // Closed or unreadable counts as its end; an interruption is tried again.
        if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) in.input_ended = true;
    }
    return InputByte{};
}

}  // namespace

InputByte LinuxStreams::read_byte() {
    flush();  // a prompt is seen before its answer is awaited
    for (;;) {
        if (input_used == input.size()) {
            if (const std::optional<InputByte> instead = read_more_input(*this)) return *instead;
        }
        const auto byte = static_cast<std::uint8_t>(input[input_used]);
        if (byte < 128) {
            ++input_used;
            return {InputByte::Kind::Byte, byte};
        }
        auto unused = [this] { return std::string_view(input).substr(input_used); };
        Utf8Sequence sequence = utf8_sequence(unused());
        while (sequence.length != 0 && sequence.fitting == unused().size() && !sequence.complete()) {
            const std::optional<InputByte> instead = read_more_input(*this);
            // A break or a stop before the rest: the character so far waits for the next read.
            if (instead && instead->kind != InputByte::Kind::End) return *instead;
            if (instead) break;
            sequence = utf8_sequence(unused());
        }
        if (!sequence.complete()) {
            ++input_used;
            return {InputByte::Kind::Byte, byte};  // no UTF-8 here: the PC's own byte
        }
        input_used += sequence.length;
        if (const std::optional<std::uint8_t> pc_byte = cp437_byte(sequence.code_point))
            return {InputByte::Kind::Byte, *pc_byte};
    }
}

void LinuxStreams::give_back_unused_input() {
    const std::size_t unused = input.size() - input_used;
    if (unused == 0 || !input_in_blocks.value_or(false)) return;
    if (lseek(input_fd, -static_cast<off_t>(unused), SEEK_CUR) < 0) return;
    input.clear();
    input_used = 0;
}

void LinuxStreams::write(std::string_view bytes) {
    if (output_refused) return;
    append_utf8_text(output, bytes);
    if (output.size() >= piece) flush();
}

void LinuxStreams::flush() {
    if (output.empty()) return;
    const FileSystemCall marked;  // standard output may be a file
    if (!output_blocking) {
        struct stat status;
        const bool regular = fstat(output_fd, &status) == 0 && S_ISREG(status.st_mode);
        output_blocking = regular ? Blocking::Never : Blocking::InWrite;
    }
    const WriteOutcome sent = write_waiting(output_fd, output, *output_blocking);
    if (sent.interrupted) {
        output.erase(0, sent.written);  // the rest goes, if it can, on the way out
        throw_if_ending();
    }
    if (sent.written < output.size()) output_refused = true;
    output.clear();
}

}  // namespace zolt::platform
