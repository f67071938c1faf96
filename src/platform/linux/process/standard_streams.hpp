#pragma once
// Standard input and output on Linux: a handle is the console when it is the
// controlling terminal (another terminal is as redirected as a file). Output is collected and written in large pieces,
// before input is awaited and when the program ends.

#include <memory>
#include <optional>
#include <string>

#include "platform/host.hpp"
#include "platform/linux/process/waiting_write.hpp"

namespace zolt::platform {

struct LinuxStreams final : StandardStreams {
    // `console_fd`: a terminal standing in for the controlling terminal,
    // or -1.
    explicit LinuxStreams(int input_fd = 0, int output_fd = 1, int console_fd = -1);

    bool output_is_console() override;
    bool input_is_console() override;
    // The next character as its byte of the PC's code page; the end at the
    // end of input and when it cannot be read. A break (SIGINT while the
    // terminal's signal keys work) or the program going on after a stop
    // comes instead, while it waits or before it does. Input is UTF-8 text, as the
    // terminal's is: a byte below 128 is itself; a UTF-8 sequence is its
    // character's byte, or left out when the code page lacks the character
    // (no key can type it at the terminal either); a byte that begins no
    // well-formed sequence (a Latin-1 letter, a PC text file's byte, a
    // sequence cut short) is the PC's byte it is.
    // A regular file is read in blocks, anything else one byte per read(2),
    // so that a pipe or terminal shared with whatever runs after the program
    // is never taken beyond what the program uses (but for the up to three
    // bytes read to find a sequence cut short, should the program end there).
    InputByte read_byte() override;
    // The PC's bytes 128..255 go out as their characters in UTF-8, every
    // other byte as it is. A closed pipe or handle takes nothing more and is
    // no failure.
    void write(std::string_view bytes) override;
    // Sends what write() collected, waiting for a pipe or terminal that
    // takes it slowly (Terminated when told to end meanwhile); told to end,
    // what it does not take at once is dropped.
    void flush();
    // Puts a regular file's offset back to just after the last byte used,
    // so the command that reads the same input next goes on from there: at
    // the end of the program.
    void give_back_unused_input();

    int input_fd;
    int output_fd;
    // Without a controlling terminal (a sandbox, a chroot), the terminal that
    // stands in for it: a handle on the same terminal is the console.
    int console_fd;
    std::optional<bool> output_console;
    std::optional<bool> input_console;
    bool input_ended = false;
    std::optional<bool> input_in_blocks;  // a regular file; found at the first read
    std::string input;                    // read and not used yet, from input_used on
    std::size_t input_used = 0;
    std::unique_ptr<char[]> read_block;  // what a read of a block goes into, made at the first
    std::string output;
    bool output_refused = false;
    std::optional<Blocking> output_blocking;  // found at the first flush
};

}  // namespace zolt::platform
